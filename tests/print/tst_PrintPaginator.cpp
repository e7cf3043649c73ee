/*
 * Checks how a list of print rows is cut into pages, and that a whole document prints through a
 * PDF device. The table-driven cases are text on both sides: rowsOf turns a spec into rows,
 * PrintPaginator::paginate places them, and layoutOf turns the pages back into a string to
 * compare. That string holds row indices and clipping but no offsets, so the stacking of rows has
 * a test of its own.
 */
#include "print/PrintDocument.h"
#include "print/PrintPaginator.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// "20 s 30" are rows of heights 20 and 30 with a spacer (height 10) between them.
QList<PrintRow> rowsOf(const QString& spec) {
    QList<PrintRow> rows;
    for (const QString& item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.append(item == QLatin1String("s") ? PrintRow{10, true, {}}
                                               : PrintRow{item.toDouble(), false, {}});
    return rows;
}
// Each page as its row indices, "c" after a clipped one: "0,1|3c".
QString layoutOf(const QList<PrintPaginator::Page>& pages) {
    // A single page without rows would give "" just as no pages do, so the string cannot tell
    // these two apart.
    QStringList result;
    for (const PrintPaginator::Page& page : pages) {
        QStringList rows;
        for (const PrintPaginator::Placement& placement : page)
            rows.append(QString::number(placement.row) +
                        (placement.clipped ? QStringLiteral("c") : QString()));
        result.append(rows.join(QLatin1Char(',')));
    }
    return result.join(QLatin1Char('|'));
}
} // namespace

class tst_PrintPaginator : public QObject {
    Q_OBJECT
private slots:
    void rowsFillPagesInOrder_data();
    void rowsFillPagesInOrder();
    void rowsAreStackedFromTheTop();
    void documentNumbersItsPagesOnLetterPaper();
};

void tst_PrintPaginator::rowsFillPagesInOrder_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QString>("pages");
    QTest::newRow("all on one page") << "20 30 50" << 100.0 << "0,1,2";
    QTest::newRow("the first row that does not fit opens a page") << "60 30 20" << 100.0 << "0,1|2";
    // 60 + 35 leaves 5, too little for the spacer of 10, so index 2 is on neither page and row 3
    // starts the next one.
    QTest::newRow("a spacer never opens a page") << "60 35 s 20" << 100.0 << "0,1|3";
    QTest::newRow("a spacer inside a page stays") << "20 s 20" << 100.0 << "0,1,2";
    // A row taller than the content area stands alone, clipped, and laying out goes on to the end.
    QTest::newRow("too tall row") << "20 150 20" << 100.0 << "0|1c|2";
    QTest::newRow("only too tall rows") << "150 150" << 100.0 << "0c|1c";
    // With no height at all, any row of positive height counts as too tall and gets a page to
    // itself.
    QTest::newRow("zero content height") << "10 10" << 0.0 << "0c|1c";
    QTest::newRow("nothing") << "" << 100.0 << "";
    QTest::newRow("only a spacer") << "s" << 100.0 << "";
}

void tst_PrintPaginator::rowsFillPagesInOrder() {
    QFETCH(QString, rows);
    QFETCH(qreal, height);
    QFETCH(QString, pages);
    QCOMPARE(layoutOf(PrintPaginator::paginate(rowsOf(rows), height)), pages);
}

void tst_PrintPaginator::rowsAreStackedFromTheTop() {
    const QList<PrintPaginator::Page> pages = PrintPaginator::paginate(rowsOf("20 s 30 80"), 100);
    QCOMPARE(pages.size(), 2);
    // Index 2 is the row of 30, as the spacer takes a place of its own: 20 + 10 puts its top at
    // 30. The row of 80 would end at 140, past 100, so it starts again at 0.
    QCOMPARE(pages[0][2].top, 30.0);
    QCOMPARE(pages[1][0].top, 0.0);
}

void tst_PrintPaginator::documentNumbersItsPagesOnLetterPaper() {
    // The page as the printing device lays it out: letter paper less the default margins.
    const QSizeF page = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                    QMarginsF(36, 36, 36, 36), QPageLayout::Point)
                            .paintRect(QPageLayout::Point)
                            .size();
    QCOMPARE(page, QSizeF(540, 720));
    const qreal content = PrintDocument::contentHeight(page);
    // Rows enough for three pages, one of them taller than a page.
    QList<PrintRow> rows = {PrintRow{content - 10, false, {}}, PrintRow{content * 2, false, {}},
                            PrintRow{20, false, {}}};
    // Counts paint calls over all rows; 3 at the end means the clipped row is drawn too, and none
    // is drawn twice in place of another being drawn once.
    int painted = 0;
    for (PrintRow& row : rows)
        row.paint = [&painted](QPainter&, const QRectF&) { ++painted; };
    const PrintDocument document(rows, QStringLiteral("Title"), QStringLiteral("Summary"));
    QCOMPARE(document.pages(page).size(), 3);
    QCOMPARE(PrintDocument::pageNumberText(2, 3), QStringLiteral("Page 2 of 3"));

    // Declared before the writer so that it is destroyed after it, and the folder is still there
    // while the PDF is being finished.
    QTemporaryDir folder;
    QPdfWriter pdf(folder.filePath(QStringLiteral("pages.pdf")));
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    QVERIFY(document.print(pdf));
    QCOMPARE(painted, 3);
}

QTEST_MAIN(tst_PrintPaginator)
#include "tst_PrintPaginator.moc"
