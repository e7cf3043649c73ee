// Alerts on a real window system: a short message over a long explanation reads as lines of a sentence,
// not as a narrow column, and a short alert stays small.

#include "support/Appearance.h"
#include "widgets/Alerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
struct Shown {
    QSize box;
    int explanationLines = 0;
    // Measured in average characters of the label's own font, so the limit of 40 does not depend
    // on the font size.
    int lineWidthInCharacters = 0;
};

// Shows the alert for real, measures it once it is on screen and closes it with Escape.
Shown showAndMeasure(const AlertRequest& request, const QString& screenshotName = QString()) {
    Shown shown;
    // Queued before the alert runs, because Alerts::run returns only when the dialog has closed.
    // The lambda fires in the dialog's event loop, while the captured locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The object name Qt itself gives the label of a message box's informative text.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        QVERIFY(label);
        const QFontMetrics metrics(label->font());
        shown.box = box->size();
        // The text is wrapped at the label's width with no limit on height, then divided by the
        // line spacing: 48 pixels at a spacing of 16 are 3 lines.
        shown.explanationLines =
            metrics.boundingRect(QRect(0, 0, label->width(), 0), Qt::TextWordWrap, label->text()).height() /
            metrics.lineSpacing();
        shown.lineWidthInCharacters = label->width() / metrics.averageCharWidth();
        // Both pictures come after the measuring, so changing the appearance cannot alter the
        // numbers.
        if (!screenshotName.isEmpty())
            for (const auto appearance :
                 {TrendsDefines::Appearance::Light, TrendsDefines::Appearance::Dark}) {
                appearance::apply(appearance);
                appearance::writeScreenshot(box, screenshotName, appearance);
            }
        // Ends the dialog's loop and lets Alerts::run return, so it has to be the last step.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    Alerts::run(request);
    return shown;
}
} // namespace

class tst_AlertWidth_xcb : public QObject {
    Q_OBJECT

private slots:
    void aLongExplanationUnderAShortMessageReadsAsSentences_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<int>("mostLines");
        QTest::addColumn<QString>("screenshot");
        // About 156 characters: three lines hold some 52 each, while a column of 40 would need
        // about four.
        QTest::newRow("reset")
            << "Reset Tovalinder data"
            << "You are about to erase Tovalinder's local and iCloud data, and start with a "
               "blank database. This action cannot be undone. Are you sure you want to "
               "continue?"
            << 3 << "alert-reset";
        QTest::newRow("one sentence")
            << "Turning off iCloud"
            << "Changes you make on this computer will no longer appear on other devices." << 2
            << "alert-one-sentence";
    }
    void aLongExplanationUnderAShortMessageReadsAsSentences() {
        QFETCH(QString, message);
        QFETCH(QString, explanation);
        QFETCH(int, mostLines);
        QFETCH(QString, screenshot);
        const Shown shown =
            showAndMeasure({message, explanation, {"OK", Alerts::kCancel}, 0, false}, screenshot);
        QVERIFY2(shown.explanationLines <= mostLines, qPrintable(QString::number(shown.explanationLines)));
        // Checked besides the line count, so a narrow label fails even when its text takes few
        // lines.
        QVERIFY2(shown.lineWidthInCharacters >= 40, qPrintable(QString::number(shown.lineWidthInCharacters)));
    }

    void aShortAlertStaysSmall() {
        const Shown shown = showAndMeasure({"Could not turn on iCloud.", "Try again.", {}, 0, false});
        QCOMPARE(shown.explanationLines, 1);
        // The same 40 that long explanations must reach, so a fixed wide label for all alerts
        // would fail here.
        QVERIFY2(shown.lineWidthInCharacters < 40, qPrintable(QString::number(shown.lineWidthInCharacters)));
    }
};

QTEST_MAIN(tst_AlertWidth_xcb)
#include "tst_AlertWidth_xcb.moc"
