// Real alert dialogs answered with the keyboard: Return takes the default button, Escape takes "Cancel",
// and texts from outside are shown as they are.

#include "widgets/Alerts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Runs the alert and, once it is on screen, hands the dialog to `act`.
int runAndAct(const AlertRequest& request, const std::function<void(QMessageBox*)>& act) {
    // Queued first, since Alerts::run blocks until the dialog is answered. `act` has to close the
    // box, or the run does not return.
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        act(box);
    });
    return Alerts::run(request);
}
} // namespace

// Most tests answer a real dialog through runAndAct; the last one replaces the dialog with an
// answerer function. Answers are indexes into the request's list of buttons.
class TestAlerts : public QObject {
    Q_OBJECT

private slots:
    void theKeysChooseTheDefaultAndTheCancelButton_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");
        const QStringList confirm{"Skip", "Cancel"};
        // Cancel is both the first button and the default here, so neither key can choose the
        // deletion.
        const QStringList reset{"Cancel", "Delete All Data"};
        QTest::newRow("Return takes the action") << confirm << 0 << int(Qt::Key_Return) << 0;
        // Default and Cancel differ in this row: Return would give 0, Escape gives 1, the place of
        // "Cancel" in the list.
        QTest::newRow("Escape takes Cancel") << confirm << 0 << int(Qt::Key_Escape) << 1;
        QTest::newRow("a reset: Return takes Cancel") << reset << 0 << int(Qt::Key_Return) << 0;
        QTest::newRow("a reset: Escape takes Cancel") << reset << 0 << int(Qt::Key_Escape) << 0;
        // With no buttons given the alert has a single "OK", so Escape answers 0 although nothing
        // is called "Cancel".
        QTest::newRow("one button: Escape takes it") << QStringList{} << 0 << int(Qt::Key_Escape) << 0;
    }
    void theKeysChooseTheDefaultAndTheCancelButton() {
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, key);
        QFETCH(int, chosen);
        const int answer = runAndAct({"Skip the payment?", "", buttons, defaultButton, false},
                                     [key](QMessageBox* box) { QTest::keyClick(box, Qt::Key(key)); });
        QCOMPARE(answer, chosen);
    }

    void textsFromOutsideArePlainAndAmpersandsStayInButtons() {
        QString message;
        QString button;
        const int answer =
            runAndAct({"<b>Rent & Co</b>", "", {"Move to <i>Savings</i> & Co", "Cancel"}, 0, false},
                      [&](QMessageBox* box) {
                          // Read while the dialog is open, and compared after the run has ended.
                          message = box->text();
                          QCOMPARE(box->textFormat(), Qt::PlainText);
                          button = box->buttons().isEmpty() ? QString() : box->defaultButton()->text();
                          // The click closes the dialog and makes the answer 0, the index of the
                          // default button.
                          box->defaultButton()->click();
                      });
        QCOMPARE(answer, 0);
        QCOMPARE(message, QStringLiteral("<b>Rent & Co</b>"));
        QCOMPARE(button, QStringLiteral("Move to <i>Savings</i> && Co")); // "&&" shows one "&"
    }

    void anAnswererStandsInForThePerson() {
        QList<AlertRequest> asked;
        Alerts::setAnswererForTesting([&](const AlertRequest& request) {
            asked.append(request);
            return 1;
        });
        // The request has one button, whose index is 0, so an answer of 1 shows that the
        // answerer's value comes back unchanged.
        QCOMPARE(Alerts::run({"Import failed", "", {}, 0, true}), 1);
        // The answerer is set for the whole process and refers to the local `asked`, so it is
        // replaced by an empty function before this test ends.
        Alerts::setAnswererForTesting({});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].buttons, QStringList{"OK"}); // the one default button, as a person would see it
    }
};

QTEST_MAIN(TestAlerts)
#include "tst_Alerts.moc"
