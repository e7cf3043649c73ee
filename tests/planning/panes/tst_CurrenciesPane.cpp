// The currencies pane through the real main window: reached from the Preferences shortcut and the
// window's pane button; the home currency, the rates against it and the last update; the switch of the home
// currency, which asks first. Both lists run under QAbstractItemModelTester the whole time. The "Last
// Updated" text is also checked as a table of days.

#include "PanesFixture.h"

#include "model/HomeCurrency.h"
#include "planning/panes/LastUpdatedText.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

using panestest::PanesWindow;

namespace {

// Opens the currencies pane in a real main window and checks what it shows and what a choice in it
// does. Pane stores the time of the last rate update, opens the preferences, switches to the pane
// and reads the pop-up and the table back as plain strings, so that a test compares whole lists at
// once. A test then chooses a currency by keyboard, lets the profile answer the question and
// compares the pane, the sidebar and the stored home currency. The day table at the end calls the
// text function directly and needs no window.
class Pane {
public:
    // `updatedAt`: the stored time of the last rate update (none: never recorded).
    explicit Pane(const QVariant& updatedAt = QDateTime(QDate(2024, 3, 14), QTime(18, 30), Qt::UTC)) {
        // The time is stored before the preferences open, so the pane finds it at its first
        // showing. Without a time the key is removed, so that no earlier value is read instead.
        if (updatedAt.isValid())
            UserDefaults::standard().setObject(updatedAt, Currency::ratesUpdatedAtKey);
        else
            UserDefaults::standard().removeObjectForKey(Currency::ratesUpdatedAtKey);
        window.openPreferencesWithShortcut();
        window.clickPaneButton(PreferencesWindow::kCurrenciesPane);
        QVERIFY(view() && view()->isVisible());
        // Made only after the pane is open, because both models are reached through its view. In
        // QtTest mode a broken model rule counts as a failure of the running test.
        tableTester = std::make_unique<QAbstractItemModelTester>(
            table()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        popUpTester = std::make_unique<QAbstractItemModelTester>(
            popUp()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    PanesWindow window;
    // Both testers are declared after the window, so they are destroyed before it and the models
    // it shows.
    std::unique_ptr<QAbstractItemModelTester> tableTester;
    std::unique_ptr<QAbstractItemModelTester> popUpTester;

    CurrenciesView* view() const { return window.currenciesView(); }
    QComboBox* popUp() const { return view()->homeCurrencyPopup(); }
    QTableView* table() const { return view()->tableView(); }

    // Keeps the order of the pop-up, because the place of the home currency at the top is part of
    // what the tests compare.
    QStringList popUpItems() const {
        QStringList items;
        for (int row = 0; row < popUp()->count(); ++row)
            items.append(popUp()->itemText(row));
        return items;
    }
    // "Name|Code|Rate" per row, as the table shows them.
    QStringList tableRows() const {
        // Reads the table's own model through the display role, so order and number format are
        // checked along with the values: a rate of 0.8 has to arrive as "0.80".
        QStringList rows;
        QAbstractItemModel* model = table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells.join('|'));
        }
        return rows;
    }
    QString rateHeader() const {
        return table()->model()->headerData(CurrencyListModel::RateColumn, Qt::Horizontal).toString();
    }
    // The currency chosen from the pop-up's list with the keyboard, as a person does.
    void choose(const QString& name) {
        // The count of alerts before the list opens. Comparing it again once the list is visible
        // proves that the Down key did not already choose a currency and raise the question.
        const qsizetype asked = window.profile.alerts.size();
        popUp()->setFocus();
        QTest::keyClick(popUp(), Qt::Key_Down); // opens the list; it chooses nothing yet
        QAbstractItemView* list = popUp()->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(window.profile.alerts.size(), asked);
        // The row in the pop-up is also the row in its list, since both show the same model. An
        // unknown name gives -1 and fails with the name in the message.
        const int row = popUpItems().indexOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        // Setting the current index only highlights the row; Return is what makes the choice. The
        // question may come after the list has closed, so callers wait for it themselves.
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
    }
    // Searches all levels of the sidebar from its first row for an exact title and takes the first
    // hit. A title that is not found gives a null string, which fails the callers' checks for an
    // amount.
    QString sidebarBalance(const QString& title) const {
        SourceList* sidebar = window.window()->sourceList();
        const QModelIndexList rows = sidebar->model()->match(sidebar->model()->index(0, 0), Qt::DisplayRole,
                                                             title, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return rows.isEmpty() ? QString() : rows.first().data(SidebarModel::BalanceTextRole).toString();
    }
};

// One dollar buys 0.80 pounds or 0.50 euros. The home currency has no row of its own, and the
// others are in order of name. A cancelled switch must leave exactly these rows.
const QStringList kDollarHomeRows{"British Pound|GBP|0.80", "Euro|EUR|0.50"};

} // namespace

class tst_CurrenciesPane : public QObject {
    Q_OBJECT

private slots:
    void showsTheHomeCurrencyAndTheRatesAgainstIt() {
        Pane pane;
        QCOMPARE(pane.window.preferences().windowTitle(), QStringLiteral("Currencies"));
        QCOMPARE(pane.popUpItems(), (QStringList{"US Dollar", "British Pound", "Euro"}));
        // The home currency stands first and is the selected one, ahead of the others in order of
        // name.
        QCOMPARE(pane.popUp()->currentIndex(), 0);
        QCOMPARE(pane.tableRows(), kDollarHomeRows);
        QCOMPARE(pane.rateHeader(), QStringLiteral("Units per USD"));
        // The default time of Pane is 14 March 2024, the day before the fixture's today.
        QCOMPARE(pane.view()->lastUpdatedLabel()->text(), QStringLiteral("Last Updated: Yesterday"));
        shelltest::screenshot(&pane.window.preferences(), QStringLiteral("preferences-currencies"));
    }

    void withoutAnUpdateTheLabelKeepsItsText() {
        // The braces matter: with round brackets this line would declare a function. The invalid
        // variant makes Pane remove the stored time.
        Pane pane{QVariant()};
        QCOMPARE(pane.view()->lastUpdatedLabel()->text(),
                 QStringLiteral("Rates are updated when Tovalinder starts."));
    }

    void switchingTheHomeCurrencyAsksFirst_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void switchingTheHomeCurrencyAsksFirst() {
        QFETCH(bool, confirm);
        Pane pane;
        // Kept as the text before the switch, to compare with afterwards: unchanged when
        // cancelled, different when confirmed.
        const QString dollars = pane.sidebarBalance(QStringLiteral("All Accounts"));
        QVERIFY2(dollars.contains(QStringLiteral("450.00")), qPrintable(dollars));
        bool freeWhileAsking = false;
        // Has to be set before the choice, because it runs while the question is open. That is the
        // only moment at which the store can be tested for being free, and the flag stays false if
        // nobody asks.
        pane.window.profile.answer = [&](const AlertRequest& request) {
            freeWhileAsking = pane.window.storeIsFreeWhileAsking();
            // The answer is the index of a button: 0 is "Change Home Currency", and Cancel is
            // looked up by its text.
            return confirm ? 0 : int(request.buttons.indexOf(Alerts::kCancel));
        };
        pane.choose(QStringLiteral("Euro"));
        QTRY_COMPARE(pane.window.profile.alerts.size(), 1);
        const AlertRequest asked = pane.window.profile.alerts.first();
        QCOMPARE(asked.messageText, QStringLiteral("Make Euro your home currency?"));
        QVERIFY2(asked.informativeText.startsWith(QStringLiteral(
                     "Budget limits keep their numbers and count in EUR from now on: a limit of "
                     "100 USD becomes a limit of 100 EUR.")),
                 qPrintable(asked.informativeText));
        QCOMPARE(asked.buttons, (QStringList{"Change Home Currency", "Cancel"}));
        QVERIFY(freeWhileAsking);
        // Holds for both answers: a confirmed switch is already saved, a cancelled one has left
        // nothing pending.
        QVERIFY(!pane.window.context().hasChanges());

        // value(0) gives a null pointer for an empty list, so a missing limit fails on the next
        // line instead of being read.
        CategoryLimit* limit = pane.window.budget()->categoryLimits().value(0);
        QVERIFY(limit);
        QCOMPARE(limit->amount(), test::dec("100")); // the number stays either way
        if (!confirm) {
            QCOMPARE(HomeCurrency::codeInContext(pane.window.context()), QStringLiteral("USD"));
            // The pop-up already showed Euro as chosen, so cancelling has to put the old home
            // currency back.
            QCOMPARE(pane.popUp()->currentText(), QStringLiteral("US Dollar"));
            QCOMPARE(pane.tableRows(), kDollarHomeRows);
            QCOMPARE(pane.sidebarBalance(QStringLiteral("All Accounts")), dollars);
            return;
        }
        QCOMPARE(HomeCurrency::codeInContext(pane.window.context()), QStringLiteral("EUR"));
        QVERIFY(!pane.window.context().hasChanges());
        QCOMPARE(pane.popUpItems(), (QStringList{"Euro", "British Pound", "US Dollar"}));
        QCOMPARE(pane.popUp()->currentIndex(), 0);
        // The old rates divided by the euro's 0.50: the pound goes from 0.80 to 1.60, and the
        // dollar, which was 1, becomes 2.00.
        QCOMPARE(pane.tableRows(), (QStringList{"British Pound|GBP|1.60", "US Dollar|USD|2.00"}));
        QCOMPARE(pane.rateHeader(), QStringLiteral("Units per EUR"));
        // Asked once more through the header view, by column number, as the header on screen gets
        // its text.
        QCOMPARE(pane.table()->horizontalHeader()->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Units per EUR"));
        // Other screens count in the new home currency: the 450 dollars of all accounts are 225 euros.
        QTRY_VERIFY(pane.sidebarBalance(QStringLiteral("All Accounts")) != dollars);
        QVERIFY2(pane.sidebarBalance(QStringLiteral("All Accounts")).contains(QStringLiteral("225.00")),
                 qPrintable(pane.sidebarBalance(QStringLiteral("All Accounts"))));
        shelltest::screenshot(&pane.window.preferences(), QStringLiteral("preferences-currencies-euro"));

        // The same choice again changes nothing and asks nothing.
        pane.choose(QStringLiteral("Euro"));
        // Still the one question from the switch above.
        QCOMPARE(pane.window.profile.alerts.size(), 1);
    }

    // A plain QComboBox steps through its items on arrow keys, letters and the wheel while closed.
    // Here each step would be a change of home currency, so keys must open the list and the wheel
    // must do nothing.
    void closedPopUpOpensInsteadOfStepping() {
        Pane pane;
        pane.popUp()->setFocus();
        // E is the letter that would jump to Euro.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_E}) {
            QTest::keyClick(pane.popUp(), key);
            QTRY_VERIFY(pane.popUp()->view()->isVisible());
            // Closed without a choice, so that the next key meets a closed pop-up again.
            pane.popUp()->hidePopup();
            QTRY_VERIFY(!pane.popUp()->view()->isVisible());
        }
        // An angle of -120 is one notch of a common mouse wheel, turned towards the user; it would
        // step to the next item.
        QWheelEvent wheel(QPointF(5, 5), pane.popUp()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent returns after the event is handled, so the checks below need no waiting.
        QApplication::sendEvent(pane.popUp(), &wheel);
        QCOMPARE(pane.popUp()->currentIndex(), 0);
        QVERIFY(pane.window.profile.alerts.isEmpty());
        QCOMPARE(HomeCurrency::codeInContext(pane.window.context()), QStringLiteral("USD"));
    }

    void followsRateUpdates() {
        Pane pane;
        Currency* euro = Currency::withCode(QStringLiteral("EUR"), pane.window.context());
        euro->setRate(test::dec("0.25"));
        Currency* franc = Currency::insertInContext(pane.window.context());
        franc->setCode(QStringLiteral("CHF"));
        // The ampersand has to show up unchanged in both the table and the pop-up.
        franc->setName(QStringLiteral("Swiss Franc & Co"));
        franc->setRate(test::dec("0.9"));
        UserDefaults::standard().setObject(QDateTime(QDate(2024, 3, 15), QTime(6, 0), Qt::UTC),
                                           Currency::ratesUpdatedAtKey);
        // The comparisons below do not wait, so the pane must have caught up by the time save()
        // returns. The new time is stored before it for the same reason.
        pane.window.profile.app().save();
        QCOMPARE(pane.tableRows(),
                 (QStringList{"British Pound|GBP|0.80", "Euro|EUR|0.25", "Swiss Franc & Co|CHF|0.90"}));
        QCOMPARE(pane.popUpItems(), (QStringList{"US Dollar", "British Pound", "Euro", "Swiss Franc & Co"}));
        QCOMPARE(pane.view()->lastUpdatedLabel()->text(), QStringLiteral("Last Updated: Today"));
    }

    // Each row gives a stored value, a time zone and a locale. Now is noon UTC on 15 March 2024,
    // and lastUpdatedText() repeats that time, so the two must be changed together.
    void lastUpdatedText_data() {
        QTest::addColumn<QVariant>("updatedAt");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected"); // null: the label keeps its text
        const QDateTime now(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
        QTest::newRow("today") << QVariant(QDateTime(QDate(2024, 3, 15), QTime(1, 0), Qt::UTC))
                               << QByteArray("UTC") << "en_US"
                               << "Last Updated: Today";
        QTest::newRow("yesterday") << QVariant(now.addDays(-1)) << QByteArray("UTC") << "en_US"
                                   << "Last Updated: Yesterday";
        QTest::newRow("earlier") << QVariant(now.addDays(-2)) << QByteArray("UTC") << "en_US"
                                 << "Last Updated: Mar 13, 2024";
        // 23:30 UTC the day before is already today east of Greenwich.
        QTest::newRow("the user's day") << QVariant(QDateTime(QDate(2024, 3, 14), QTime(23, 30), Qt::UTC))
                                        << QByteArray("Europe/Berlin") << "en_US"
                                        << "Last Updated: Today";
        // Only the word for the day follows the locale; the words before it stay as they are.
        QTest::newRow("other language") << QVariant(now.addDays(-1)) << QByteArray("UTC") << "de_DE"
                                        << "Last Updated: Gestern";
        // Thirty days back from 15 March crosses the 29 days of February 2024 and ends on 14
        // February.
        QTest::newRow("other language, earlier") << QVariant(now.addDays(-30)) << QByteArray("UTC") << "de_DE"
                                                 << "Last Updated: 14.02.2024";
        QTest::newRow("never") << QVariant() << QByteArray("UTC") << "en_US" << QString();
        // A stored value of the wrong type counts like a missing one.
        QTest::newRow("not a time") << QVariant(QStringLiteral("soon")) << QByteArray("UTC") << "en_US"
                                    << QString();
    }
    void lastUpdatedText() {
        QFETCH(QVariant, updatedAt);
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
        const QString text = LastUpdatedText::text(updatedAt, now, QTimeZone(zone), locale);
        QCOMPARE(text, expected);
        // QCOMPARE takes a null and an empty string as equal, so null, which means that the label
        // keeps its text, needs a check of its own.
        QCOMPARE(text.isNull(), expected.isNull());
    }
};

QTEST_MAIN(tst_CurrenciesPane)
#include "tst_CurrenciesPane.moc"
