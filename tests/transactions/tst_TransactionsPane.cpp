// The account screen around its list, through the main window: searching from the toolbar (folded
// keywords, the count, the title, another account while searching, ending the search), the placeholder of
// an empty database, and New Transaction from the menu key.

#include "WindowFixture.h"

#include "model/ScheduledItem.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/CommandRouter.h"
#include "transactions/SearchController.h"
#include "transactions/SearchTitleView.h"
#include "widgets/NamedImages.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace transactionstest;

class tst_TransactionsPane : public QObject {
    Q_OBJECT
private slots:
    void searchFindsFoldedKeywordsAndCountsThem();
    void anotherAccountWhileSearchingRunsTheSameText();
    void searchingForAnAmountFindsBothSigns();
    void anotherKindOfScreenOrAnEmptyFieldEndsTheSearch();
    void endingASearchShowsTheListAsItFollowedTheChanges();
    void aSearchEndedBeforeItsResultsCameShowsNothingLater();
    void newTransactionWhileSearchingOpensTheEditorInTheList();
    void anEmptyDatabaseShowsThePlaceholderUntilTheFirstTransaction();
    void theMenuKeyAddsToTheListShown();
    void theMenusReachTheScreensCommands();
    void theSearchResultsTakeTheRowCommandsOfTheirSelection();
    void theRunningBalanceItemIsTitledForTheColumnAsItIsNow_data();
    void theRunningBalanceItemIsTitledForTheColumnAsItIsNow();
    void screenshots();

private:
    static void search(WindowFixture& f, const QString& text) {
        QLineEdit* field = f.window()->toolbar()->searchField();
        QTest::keySequence(f.window(), QKeySequence::Find); // Ctrl+F reaches the field
        QTRY_COMPARE(QApplication::focusWidget(), field);
        type(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // The search runs off the main thread: its count shows with its results a moment later.
        QTRY_VERIFY(!count(f).isEmpty());
    }
    // Keys as a keyboard types them, letters with accents among them.
    static void type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(widget, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), {});
        }
    }
    static TransactionsTableController& results(WindowFixture& f) {
        return *f.screen().searchController()->transactionsTableController();
    }
    static QStringList resultTitles(WindowFixture& f) {
        QStringList titles;
        TransactionListModel* model = results(f).model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles.append(model->rowAt(row).title());
        titles.sort();
        return titles;
    }
    static QString searchTitle(WindowFixture& f) {
        return f.window()->toolbar()->searchTitleView()->textField()->text();
    }
    static QString count(WindowFixture& f) { return f.screen().statusBar()->secondaryLabel()->text(); }
    // The image beside the search title, and the named image as that view draws it.
    static QImage searchImage(WindowFixture& f) {
        return f.window()->toolbar()->searchTitleView()->imageView()->pixmap().toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
    }
    static QImage imageNamed(WindowFixture& f, const QString& name) {
        const int side = SearchTitleView::imageSide;
        const qreal ratio = f.window()->toolbar()->searchTitleView()->devicePixelRatioF();
        return NamedImages::image(name, QSize(side, side), ratio)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    static void trigger(WindowFixture& f, const QString& command) {
        QAction* action = CommandRouter::of(f.window())->action(command);
        QTRY_VERIFY2(action->isEnabled(), qPrintable(command));
        QTest::keySequence(f.window(), action->shortcut());
    }
};

void tst_TransactionsPane::searchFindsFoldedKeywordsAndCountsThem() {
    WindowFixture f;
    f.transaction(f.checking, 4, "-4.20", QStringLiteral("CAFÉ DU COIN"));
    Transaction* noted = f.transaction(f.savings, 6, "-7", QStringLiteral("Bakery"));
    noted->setNotes(QStringLiteral("with a cafe au lait"));
    f.transaction(f.checking, 7, "-3", QStringLiteral("Cafeteria"))->setNotes(QStringLiteral("x"));
    f.profile.app().save();

    search(f, QStringLiteral("café "));
    QVERIFY(f.screen().isShowingSearchView());
    QVERIFY(f.profile.app().isShowingSearchView());
    QAbstractItemModelTester tester(results(f).model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Case and accents are folded; "Cafeteria" has no blank after "cafe".
    QCOMPARE(resultTitles(f), (QStringList{"Bakery", "CAFÉ DU COIN"}));
    QCOMPARE(count(f), QStringLiteral("2 Transactions Found"));
    QCOMPARE(searchTitle(f), QStringLiteral("Searching \"All Accounts\""));
    QVERIFY(!searchImage(f).isNull());
    QCOMPARE(searchImage(f), imageNamed(f, QStringLiteral("SidebarIconAllAccounts")));
    QVERIFY(f.window()->toolbar()->item(MainToolbar::kSearchTitle));
    QVERIFY(!f.window()->toolbar()->item(MainToolbar::kTransactionAdd));
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QString()); // nothing selected in the results

    // Category names and a split's parts count too; one result is counted in the singular.
    QLineEdit* field = f.window()->toolbar()->searchField();
    field->selectAll();
    QTest::keyClicks(field, "rent");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(count(f), QStringLiteral("1 Transaction Found"));
    QCOMPARE(resultTitles(f), QStringList{"Landlord & Sons"});
    QCOMPARE(f.screen().searchController()->currentSearchString(), QStringLiteral("rent"));

    // Two results selected show their count and total; the list in the background says nothing meanwhile.
    field->selectAll();
    QTest::keyClicks(field, "cinema");
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(count(f), QStringLiteral("2 Transactions Found"));
    QCOMPARE(resultTitles(f), (QStringList{"Cinema", "Cinema"}));
    results(f).selectionModel()->select(
        QItemSelection(results(f).model()->index(0, 0), results(f).model()->index(1, 0)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("2 Selected, -$34.00 Total"));
    f.transaction(f.checking, 0, "-1", QStringLiteral("Kiosk"));
    f.profile.app().save();
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("2 Selected, -$34.00 Total"));
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_TransactionsPane::anotherAccountWhileSearchingRunsTheSameText() {
    WindowFixture f;
    search(f, QStringLiteral("grocer"));
    QCOMPARE(resultTitles(f), (QStringList{"Grocer", "Grocer"}));
    f.selectInSidebar(QStringLiteral("Savings"));
    QVERIFY(f.screen().isShowingSearchView());
    QTRY_COMPARE(count(f), QStringLiteral("0 Transactions Found"));
    QCOMPARE(resultTitles(f), QStringList());
    QCOMPARE(searchTitle(f), QStringLiteral("Searching \"Savings\""));
    QCOMPARE(searchImage(f), imageNamed(f, QStringLiteral("SidebarIconChecking")));
    QVERIFY(f.window()->toolbar()->item(MainToolbar::kSearchTitle)); // still the search's toolbar
    f.selectInSidebar(QStringLiteral("Checking"));
    QTRY_COMPARE(count(f), QStringLiteral("2 Transactions Found"));
    QCOMPARE(resultTitles(f), (QStringList{"Grocer", "Grocer"}));

    // An edit in the results reaches the list behind them.
    f.searchView()->findChild<TransactionsTable*>()->setFocus();
    results(f).selectRow(0);
    results(f).showEditPanel();
    QVERIFY(results(f).editPanelIsOpen());
    QLineEdit* title = f.searchView()->findChild<EditViewController*>()->titleField();
    title->selectAll();
    QTest::keyClicks(title, "Greengrocer");
    QTest::keyClick(title, Qt::Key_Return);
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(resultTitles(f), (QStringList{"Greengrocer", "Grocer"}));
    QVERIFY(f.rowTitled("Greengrocer") >= 0);
}

void tst_TransactionsPane::searchingForAnAmountFindsBothSigns() {
    WindowFixture f;
    f.transaction(f.checking, 4, "-12.50", QStringLiteral("Lunch"));
    f.transaction(f.savings, 4, "12.5", QStringLiteral("Refund"));
    f.transaction(f.checking, 4, "-112.51", QStringLiteral("Tyres"));
    f.profile.app().save();
    search(f, QStringLiteral("12.50"));
    QCOMPARE(resultTitles(f), (QStringList{"Lunch", "Refund"}));
}

void tst_TransactionsPane::anotherKindOfScreenOrAnEmptyFieldEndsTheSearch() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    search(f, QStringLiteral("grocer"));
    QVERIFY(f.screen().isShowingSearchView());

    // Clearing the field (its clear button) ends the search: the account's list and balance come back.
    QLineEdit* field = f.window()->toolbar()->searchField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_VERIFY(!f.screen().isShowingSearchView());
    QCOMPARE(f.screen().transactionsTablePlaceholder()->currentWidget(), f.listView());
    QVERIFY(f.list().isAccountSpecific());
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("Balance: $1,904.50"));
    QCOMPARE(count(f), QString());
    QVERIFY(f.window()->toolbar()->item(MainToolbar::kTransactionAdd));
    QVERIFY(!f.window()->toolbar()->item(MainToolbar::kSearchTitle));

    // So does its clear button, which shows while the field has text.
    auto clearButton = [field]() -> QToolButton* {
        for (QToolButton* button : field->findChildren<QToolButton*>())
            if (button->isVisible())
                return button;
        return nullptr;
    };
    QVERIFY(!clearButton());
    search(f, QStringLiteral("grocer"));
    QTRY_VERIFY(clearButton());
    QTest::mouseClick(clearButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QTRY_VERIFY(!f.screen().isShowingSearchView());
    QTRY_VERIFY(!clearButton());

    // Another kind of screen in the sidebar ends it too.
    search(f, QStringLiteral("grocer"));
    QVERIFY(f.screen().isShowingSearchView());
    f.selectInSidebar(QStringLiteral("Scheduled"));
    QVERIFY(!f.screen().isShowingSearchView());
    QCOMPARE(field->text(), QString());
    f.selectInSidebar(QStringLiteral("Checking"));
    QCOMPARE(f.screen().transactionsTablePlaceholder()->currentWidget(), f.listView());
    QVERIFY(f.window()->toolbar()->item(MainToolbar::kTransactionAdd));
}

// Results that come after the search was ended are dropped: no count appears under the list.
void tst_TransactionsPane::aSearchEndedBeforeItsResultsCameShowsNothingLater() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    QLineEdit* field = f.window()->toolbar()->searchField();
    QTest::keySequence(f.window(), QKeySequence::Find);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    type(field, QStringLiteral("grocer"));
    QTest::keyClick(field, Qt::Key_Return);
    QSignalSpy finished(f.screen().searchController(), &SearchController::searchFinished);
    QTest::keyClick(field, Qt::Key_Escape); // at once, before the worker's answer is taken in
    QVERIFY(!f.screen().isShowingSearchView());
    QTest::qWait(300); // the search's worker answers meanwhile, if it was started
    QCOMPARE(finished.count(), 0);
    QCOMPARE(count(f), QString());
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("Balance: $1,904.50"));
}

// The list under the results takes in every change while they show: ending the search shows it again
// without reading it, a transaction saved meanwhile in its place, unless another account was chosen.
void tst_TransactionsPane::endingASearchShowsTheListAsItFollowedTheChanges() {
    WindowFixture f;
    QVERIFY(f.list().showingAllTransactions());
    const int rows = f.list().model()->rowCount();
    QSignalSpy resets(f.list().model(), &QAbstractItemModel::modelReset);
    search(f, QStringLiteral("grocer"));
    f.transaction(f.savings, 0, "-4", QStringLiteral("Bakery"));
    f.profile.app().save();

    QLineEdit* field = f.window()->toolbar()->searchField();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_VERIFY(!f.screen().isShowingSearchView());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(f.list().model()->rowCount(), rows + 1);
    QCOMPARE(f.list().model()->rowAt(0).title(), QStringLiteral("Bakery"));
    QVERIFY(f.screen().statusBar()->statusField()->text().startsWith(QStringLiteral("Overall Balance: ")));

    // Another account chosen while searching: its list is read when the search ends.
    search(f, QStringLiteral("grocer"));
    f.selectInSidebar(QStringLiteral("Checking"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTRY_VERIFY(!f.screen().isShowingSearchView());
    QVERIFY(f.list().isAccountSpecific());
    QCOMPARE(f.list().selectedAccount(), f.checking);
    QVERIFY(f.screen().statusBar()->statusField()->text().startsWith(QStringLiteral("Balance: ")));
}

void tst_TransactionsPane::newTransactionWhileSearchingOpensTheEditorInTheList() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    search(f, QStringLiteral("grocer"));
    trigger(f, QStringLiteral("newTransaction"));
    QVERIFY(!f.screen().isShowingSearchView());
    QVERIFY(f.list().editPanelIsOpen());
    QVERIFY(f.editor()->isVisible());
    QCOMPARE(f.editor()->transaction()->account(), f.checking);
    QVERIFY(f.window()->toolbar()->item(MainToolbar::kTransactionAdd));
}

void tst_TransactionsPane::anEmptyDatabaseShowsThePlaceholderUntilTheFirstTransaction() {
    WindowFixture f(WindowFixture::AccountsOnly);
    QVERIFY(f.screen().isWelcome());
    SecondLevelWelcomeView* welcome = f.screen().secondLevelWelcome();
    QVERIFY(welcome->isVisible());
    QCOMPARE(welcome->titleLabel()->text(), QStringLiteral("Add your first\ntransaction"));
    QCOMPARE(welcome->actionButton()->text(), QStringLiteral("Add a transaction"));
    f.selectInSidebar(QStringLiteral("Savings"));
    QVERIFY(f.screen().isWelcome());

    // Its button adds to the account shown; Escape takes the never-edited transaction away again.
    QTest::mouseClick(welcome->actionButton(), Qt::LeftButton);
    QTRY_VERIFY(f.list().editPanelIsOpen());
    QVERIFY(!f.screen().isWelcome());
    QCOMPARE(f.editor()->transaction()->account(), f.savings);
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    QVERIFY(f.screen().isWelcome());

    // The first transaction kept replaces it with the list; deleting the last one brings it back.
    QTest::mouseClick(welcome->actionButton(), Qt::LeftButton);
    QTRY_VERIFY(f.list().editPanelIsOpen());
    QTest::keyClicks(f.editor()->titleField(), "First");
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Return);
    QVERIFY(!f.screen().isWelcome());
    QCOMPARE(f.list().model()->rowCount(), 1);
    f.clickRow(0);
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QVERIFY(f.screen().isWelcome());
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsPane::theMenuKeyAddsToTheListShown() {
    WindowFixture f;
    // In All Accounts: the remembered account, else the first in sidebar order.
    trigger(f, QStringLiteral("newTransaction"));
    QVERIFY(f.list().editPanelIsOpen());
    QCOMPARE(f.editor()->transaction()->account(), f.checking);
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    f.selectInSidebar(QStringLiteral("Savings"));
    trigger(f, QStringLiteral("newTransaction"));
    QVERIFY(f.list().editPanelIsOpen());
    QCOMPARE(f.editor()->transaction()->account(), f.savings);

    // Another sidebar row writes the open edit back and saves it.
    QTest::keyClicks(f.editor()->titleField(), "Parking");
    f.selectInSidebar(QStringLiteral("Checking"));
    QVERIFY(!f.list().editPanelIsOpen());
    QVERIFY(!f.context().hasChanges());
    bool kept = false;
    for (Transaction* t : f.savings->transactions())
        kept = kept || t->title() == QLatin1String("Parking");
    QVERIFY(kept);
}

void tst_TransactionsPane::theMenusReachTheScreensCommands() {
    WindowFixture f;
    CommandRouter* router = CommandRouter::of(f.window());
    // One account's commands wait for one account.
    QTRY_VERIFY(!router->action(QStringLiteral("transfer"))->isEnabled());
    QVERIFY(!router->action(QStringLiteral("toggleRunningBalance"))->isEnabled());
    QVERIFY(router->action(QStringLiteral("addAccount"))->isEnabled());
    f.selectInSidebar(QStringLiteral("Checking"));
    QAction* runningBalance = router->action(QStringLiteral("toggleRunningBalance"));
    QTRY_VERIFY(runningBalance->isEnabled());
    const bool shown = f.list().balanceColumnIsShowing();
    router->perform(QStringLiteral("toggleRunningBalance"));
    QCOMPARE(f.list().balanceColumnIsShowing(), !shown);
    QTRY_COMPARE(runningBalance->text(),
                 shown ? QStringLiteral("Show Running Balance") : QStringLiteral("Hide Running Balance"));

    for (const char* command : {"transfer", "editAccount", "addAccount"}) {
        router->perform(QString::fromLatin1(command));
        QDialog* sheet = nullptr;
        QTRY_VERIFY2((sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget())) &&
                         sheet->isVisible(),
                     command);
        sheet->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
}

// The menu's row commands act on the results' selection while the results hold the focus: Delete on any
// number, New Scheduled Transaction from Transaction on one.
void tst_TransactionsPane::theSearchResultsTakeTheRowCommandsOfTheirSelection() {
    WindowFixture f;
    search(f, QStringLiteral("grocer"));
    TransactionsTable* table = f.searchView()->findChild<TransactionsTable*>();
    const auto click = [table](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(
            table->viewport(), Qt::LeftButton, modifiers,
            table->visualRect(table->model()->index(row, TransactionListModel::DateColumn)).center());
    };
    QCOMPARE(results(f).model()->rowCount(), 2);
    const QString schedule = QStringLiteral("New Scheduled Transaction from Transaction");
    click(0, Qt::NoModifier);
    click(1, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(results(f).selectedRows().size(), 2);
    QVERIFY(f.openedMenuItem(QStringLiteral("&Edit"), QStringLiteral("Delete"))->isEnabled());
    QVERIFY(!f.openedMenuItem(QStringLiteral("&Transaction"), schedule)->isEnabled());

    click(1, Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), table);
    Transaction* chosen = results(f).selectedTransactions().value(0);
    QVERIFY(chosen);
    QVERIFY(f.openedMenuItem(QStringLiteral("&Edit"), QStringLiteral("Delete"))->isEnabled());
    QVERIFY(f.openedMenuItem(QStringLiteral("&Transaction"), schedule)->isEnabled());
    f.openedMenuItem(QStringLiteral("&Transaction"), schedule, WindowFixture::PickIt);
    QCOMPARE(ScheduledItem::countInContext(f.context()), 1);
    const ScheduledItem* made = ScheduledItem::allInContext(f.context()).first();
    QCOMPARE(made->title(), QStringLiteral("Grocer"));
    QCOMPARE(made->amount(), chosen->amount());
}

void tst_TransactionsPane::theRunningBalanceItemIsTitledForTheColumnAsItIsNow_data() {
    QTest::addColumn<bool>("shownAtFirst"); // as the last session left it
    QTest::newRow("hidden at first") << false;
    QTest::newRow("shown at first") << true;
}

// The View menu's item is read each time its menu opens, after the toggle before it is done: looked up by
// the title it must have then, so that the title of the state before cannot pass.
void tst_TransactionsPane::theRunningBalanceItemIsTitledForTheColumnAsItIsNow() {
    QFETCH(bool, shownAtFirst);
    WindowFixture f;
    UserDefaults::standard().setObject(shownAtFirst, TransactionsTableController::kShowBalanceColumnKey);
    f.selectInSidebar(QStringLiteral("Checking"));
    const auto hidden = [&f] { return f.table()->isColumnHidden(TransactionListModel::BalanceColumn); };
    bool shown = shownAtFirst;
    for (int toggle = 0; toggle < 3; ++toggle) {
        QCOMPARE(hidden(), !shown);
        const QString title =
            shown ? QStringLiteral("Hide Running Balance") : QStringLiteral("Show Running Balance");
        QAction* item = f.openedMenuItem(QStringLiteral("&View"), title, WindowFixture::PickIt);
        QVERIFY2(item, qPrintable(title));
        QVERIFY(item->isEnabled());
        shown = !shown;
        QCOMPARE(hidden(), !shown);
    }
    // All accounts show no running balance: the item offers to show it, disabled, whatever the account
    // list does.
    f.selectInSidebar(QStringLiteral("All Accounts"));
    QVERIFY(hidden());
    QAction* item = f.openedMenuItem(QStringLiteral("&View"), QStringLiteral("Show Running Balance"));
    QVERIFY(item);
    QVERIFY(!item->isEnabled());
    QVERIFY(!f.openedMenuItem(QStringLiteral("&View"), QStringLiteral("Hide Running Balance")));
}

void tst_TransactionsPane::screenshots() {
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    {
        WindowFixture f;
        search(f, QStringLiteral("grocer"));
        f.searchView()->findChild<TransactionsTable*>()->setFocus();
        results(f).selectRow(0);
        shelltest::screenshot(f.window(), QStringLiteral("transactions-search"));
    }
    WindowFixture f(WindowFixture::AccountsOnly);
    shelltest::screenshot(f.window(), QStringLiteral("transactions-welcome"));
}

QTEST_MAIN(tst_TransactionsPane)
#include "tst_TransactionsPane.moc"
