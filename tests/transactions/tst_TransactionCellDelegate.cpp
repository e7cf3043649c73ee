// The payee beside a check-number badge: whole whenever it fits, elided only when it does not.

#include "transactions/TransactionCellDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QtTest>

#include <cmath>

// Checks that titleBesideBadge returns a title whole when the room is at least its rounded-up
// width, and a shortened text in anything narrower. The data method crosses four titles with four
// amounts of room, and the test runs each row at three font sizes. Widths are measured with the
// font passed in, so no row holds a pixel width that depends on the installed fonts.
class tst_TransactionCellDelegate : public QObject {
    Q_OBJECT
private slots:
    void titleBesideABadge_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("extraRoom"); // pixels beside the title's own width, rounded up
        QTest::addColumn<bool>("whole");
        for (const QString& title : {QStringLiteral("Grocery Market"), QStringLiteral("Plumber"),
                                     QStringLiteral("Ärzte & Söhne"), QStringLiteral("iiiiiiiiiiiiiiii")}) {
            QTest::newRow(qPrintable(title + QStringLiteral(", ample room"))) << title << 200 << true;
            QTest::newRow(qPrintable(title + QStringLiteral(", exact room"))) << title << 0 << true;
            QTest::newRow(qPrintable(title + QStringLiteral(", a pixel short"))) << title << -1 << false;
            QTest::newRow(qPrintable(title + QStringLiteral(", half the room"))) << title << -30 << false;
        }
    }

    void titleBesideABadge() {
        QFETCH(QString, title);
        QFETCH(int, extraRoom);
        QFETCH(bool, whole);
        for (const qreal points : {9.0, 10.5, 13.0}) {
            QFont font = QApplication::font();
            font.setPointSizeF(points);
            // Rounded up because room is whole pixels: an advance of 80.2 needs 81.
            const int needed = int(std::ceil(QFontMetricsF(font).horizontalAdvance(title)));
            // Clamped at zero: a 25-pixel title with extraRoom -30 gets room 0, not -5.
            const int room = std::max(0, needed + extraRoom);
            const TransactionCellDelegate::FittedText shown =
                TransactionCellDelegate::titleBesideBadge(font, title, room);
            if (whole) {
                QCOMPARE(shown.text, title);
                // The width is what the title needs, not the room offered, even with 200 pixels to
                // spare.
                QCOMPARE(shown.width, needed);
                // Drawn into that width, nothing is cut.
                QCOMPARE(QFontMetrics(font).elidedText(title, Qt::ElideRight, shown.width), title);
            } else {
                QVERIFY(shown.text != title);
                QVERIFY(shown.width <= room);
                QVERIFY(QFontMetricsF(font).horizontalAdvance(shown.text) <= shown.width);
            }
        }
    }
};

QTEST_MAIN(tst_TransactionCellDelegate)
#include "tst_TransactionCellDelegate.moc"
