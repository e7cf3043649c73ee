// The transactions list in the main window: shown by the sidebar, New Transaction from the toolbar, the
// editor with payee completion and splits, the row actions, the status bar, and what a refresh from
// elsewhere (undo) does to the list.

#include "WindowFixture.h"

#include "model/ScheduledItem.h"
#include "platform/data/ChangeSet.h"
#include "platform/data/SaveNotification.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/CommandRouter.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/SidebarModel.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/SplitRowController.h"
#include "transactions/TransactionCellDelegate.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"

#include "widgets/DLDatePicker.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace transactionstest;

class tst_TransactionsScreen : public QObject {
    Q_OBJECT
private slots:
    void theKeysGoToTheListFromTheStart();
    void theSidebarShowsAllAccountsOrOneAccount();
    void addingCompletesThePayeeAndFillsItsCategory();
    void theCurrencyFollowsTheAccountThePayeeMovesTo();
    void splittingIntoThreeAndBackToOne();
    void escapeLeavesTheTransactionAsItWas();
    void deleteFlagMatchAndUndoMatchFromTheTable();
    void theAdvancedAreaShowsTheAccountInAllAccounts();
    void undoReloadsTheListKeepingTheSelection();
    void aLongListShowsItsNewestDaysFirstAndKeepsTheSelection();
    void changesMadeElsewhereUpdateTheirRowsOnly();
    void theOverallBalanceIsTheSidebarsFigureAfterEveryChange();
    void aRefreshWhileEditingKeepsTheEditorOverItsRow();
    void theStatusTextSwitchesToTheClearedBalanceInAnAccount();
    void theBalanceShowsOnceTheSidebarHasSummedIt_data();
    void theBalanceShowsOnceTheSidebarHasSummedIt();
    void draggedRowsAreHeldByTheApplicationUntilTheDragEnds();
    void heightsFollowNotesSplitsAndTheEditor();
    void theRowsInSightHaveTheirHeightsWhenTheListIsFirstDrawn();
    void aChangeToOneKeyElsewhereShowsWhatTheStoreHolds_data();
    void aChangeToOneKeyElsewhereShowsWhatTheStoreHolds();
    void theRowCommandsFollowHowManyRowsAreSelected_data();
    void theRowCommandsFollowHowManyRowsAreSelected();
    void theRowMenuAsksItsListBeforeTheFocusedWidget();
    void theMenusDeleteLeavesTheRowUnderTheEditor_data();
    void theMenusDeleteLeavesTheRowUnderTheEditor();
    void screenshots();

private:
    // The items of the row context menu as a person sees them, with the Menu key on the table.
    static QList<std::pair<QString, bool>> contextMenuItems(WindowFixture& f,
                                                            const QString& screenshotName = {}) {
        QList<std::pair<QString, bool>> items;
        QTimer::singleShot(0, [&items, &screenshotName] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (!screenshotName.isEmpty())
                shelltest::screenshot(menu, screenshotName);
            for (const QAction* item : menu->actions())
                if (!item->isSeparator())
                    items.append({QString(item->text()).remove(u'&'), item->isEnabled()});
            menu->close();
        });
        const QPoint at = f.cellCenter(0, TransactionListModel::DescriptionColumn);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, f.table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.table()->viewport(), &event);
        return items;
    }
};

// The window starts with the keyboard on the list, not on the first button it holds (the sidebar takes
// no keyboard focus): the arrow keys move through the transactions at once, Down from the framed row.
void tst_TransactionsScreen::theKeysGoToTheListFromTheStart() {
    WindowFixture f;
    QCOMPARE(QApplication::focusWidget(), f.table());
    QVERIFY(f.list().selectedRows().isEmpty());
    shelltest::screenshot(f.window(), QStringLiteral("transactions-at-the-start"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.list().selectedRows(), QList<int>{0});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.list().selectedRows(), QList<int>{1});
    shelltest::screenshot(f.window(), QStringLiteral("transactions-keys-from-the-start"));
    // A row deselected keeps the frame: Down selects it again rather than jumping past it.
    f.clickRow(2);
    f.clickRow(2, Qt::ControlModifier);
    QVERIFY(f.list().selectedRows().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(f.list().selectedRows(), QList<int>{2});
}

void tst_TransactionsScreen::theSidebarShowsAllAccountsOrOneAccount() {
    WindowFixture f;
    // The start shows all accounts.
    QCOMPARE(f.window()->currentView(), f.screen().transactionsView());
    QVERIFY(f.list().showingAllTransactions());
    QCOMPARE(f.list().model()->rowCount(), 7);
    // The savings' 17 euros count as 34 dollars.
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("Overall Balance: $1,870.50"));

    QList<int> readRows; // the rows of each reading of the list
    connect(f.list().model(), &QAbstractItemModel::modelReset, this,
            [&] { readRows.append(f.list().model()->rowCount()); });
    f.selectInSidebar(QStringLiteral("Savings"));
    QVERIFY(!readRows.contains(7)); // all accounts' rows are not read on the way
    QVERIFY(f.profile.app().isShowingAccountViewForAccount());
    QCOMPARE(f.list().selectedAccount(), f.savings);
    QCOMPARE(f.list().model()->rowCount(), 2);
    QVERIFY(f.screen().statusBar()->statusField()->text().startsWith(QStringLiteral("Balance: ")));

    // Another screen and back: the list comes back in the same pane.
    f.selectInSidebar(QStringLiteral("Scheduled"));
    QVERIFY(!f.profile.app().isShowingAccountView());
    f.selectInSidebar(QStringLiteral("All Accounts"));
    QVERIFY(f.profile.app().isShowningAllAccountsView());
    QCOMPARE(f.list().model()->rowCount(), 7);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_TransactionsScreen::addingCompletesThePayeeAndFillsItsCategory() {
    WindowFixture f;
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QVERIFY(f.list().editPanelIsOpen());
    QVERIFY(f.editor()->isVisible());
    Transaction* added = f.editor()->transaction();
    QVERIFY(!f.context().hasChanges()); // saved at once: nothing holds the store while the user types
    QCOMPARE(QApplication::focusWidget(), f.editor()->titleField());
    QCOMPARE(f.profile.app().transactionsControllerWithEditPending(), &f.list());

    QTest::keyClicks(f.editor()->titleField(), "gr");
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("grocer"));
    QCOMPARE(f.editor()->titleField()->selectedText(), QStringLiteral("ocer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("Grocer"));
    QCOMPARE(f.editor()->singleCategoryField()->lineEdit()->text(), QStringLiteral("Food 🛒"));

    AmountField* amount = f.editor()->currencyField()->amountField();
    QTRY_COMPARE(QApplication::focusWidget(), amount);
    QCOMPARE(amount->text(), QStringLiteral("-")); // the pre-typed sign
    QTest::keyClicks(amount, "12.5");
    QTest::keyClick(amount, Qt::Key_Return);
    QVERIFY(!f.editor()->isVisible());
    QCOMPARE(added->title(), QStringLiteral("Grocer"));
    QCOMPARE(added->amount(), test::dec("-12.5"));
    QCOMPARE(added->theCategory(), f.category("Food"));
    QCOMPARE(added->account(), f.checking);
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.profile.app().transactionsControllerWithEditPending(), nullptr);
    QCOMPARE(f.list().selectedTransactions(), QList<Transaction*>{added});
    QCOMPARE(f.list().model()->rowCount(), 8);
    // The central save refreshed the status line after the edit.
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("Overall Balance: $1,858.00"));
}

void tst_TransactionsScreen::theCurrencyFollowsTheAccountThePayeeMovesTo() {
    WindowFixture f;
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QVERIFY(f.editor()->accountPopup()->isVisible());
    QCOMPARE(f.editor()->accountPopup()->currentText(), QStringLiteral("Checking"));
    QCOMPARE(f.editor()->currencyField()->currencyCode(), QStringLiteral("USD"));

    QTest::keyClicks(f.editor()->titleField(), "cin");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(f.editor()->accountPopup()->currentText(), QStringLiteral("Savings"));
    QCOMPARE(f.editor()->currencyField()->currencyCode(), QStringLiteral("EUR"));
    // Split lines made afterwards show the same currency.
    QTest::mouseClick(f.splitButton(), Qt::LeftButton);
    QVERIFY(f.editor()->isShowingSplits());
    for (SplitRowController* row : f.editor()->rowControllers())
        QCOMPARE(row->currencyField()->currencyCode(), QStringLiteral("EUR"));

    // Choosing the account again by hand takes the currency back.
    f.editor()->accountPopup()->setFocus();
    QTest::keyClick(f.editor()->accountPopup(), Qt::Key_Up);
    QCOMPARE(f.editor()->accountPopup()->currentText(), QStringLiteral("Checking"));
    QCOMPARE(f.editor()->currencyField()->currencyCode(), QStringLiteral("USD"));
    for (SplitRowController* row : f.editor()->rowControllers())
        QCOMPARE(row->currencyField()->currencyCode(), QStringLiteral("USD"));
}

void tst_TransactionsScreen::splittingIntoThreeAndBackToOne() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled("Plumber"));
    QVERIFY(f.list().editPanelIsOpen());
    QCOMPARE(f.editor()->datePicker()->lineEdit()->text(), QStringLiteral("3/12/2024")); // the user's format
    const int closedHeight = f.editor()->height();

    QTest::mouseClick(f.splitButton(), Qt::LeftButton);
    QVERIFY(f.editor()->isShowingSplits());
    QCOMPARE(f.editor()->rowControllers().size(), 2);
    SplitRowController* first = f.editor()->rowControllers()[0];
    SplitRowController* second = f.editor()->rowControllers()[1];
    QCOMPARE(first->amount(), test::dec("-120"));
    first->currencyField()->amountField()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(first->currencyField()->amountField(), "70");
    QTest::keyClick(first->currencyField()->amountField(), Qt::Key_Tab);
    QCOMPARE(first->amount(), test::dec("-70"));
    QCOMPARE(second->amount(), test::dec("-50")); // the untouched line takes up the rest
    QTest::mouseClick(second->plusButton(), Qt::LeftButton);
    QTRY_COMPARE(f.editor()->rowControllers().size(), 3);
    QVERIFY(f.editor()->height() > closedHeight);
    QCOMPARE(f.table()->verticalHeader()->sectionSize(f.list().indexOfEditedRow()), f.editor()->height());

    // Back to one: the last lines go, the first line's category stands for the whole amount.
    QTest::mouseClick(f.editor()->rowControllers()[2]->minusButton(), Qt::LeftButton);
    QTRY_COMPARE(f.editor()->rowControllers().size(), 2);
    QTest::mouseClick(f.editor()->rowControllers()[1]->minusButton(), Qt::LeftButton);
    QTRY_VERIFY(!f.editor()->isShowingSplits());
    QVERIFY(f.editor()->singleCategoryField()->lineEdit()->text().startsWith(QStringLiteral("Home")));
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Return);
    QVERIFY(!f.list().editPanelIsOpen());
    Transaction* plumber = f.list().model()->transactionAt(f.rowTitled("Plumber"));
    QCOMPARE(WindowFixture::text(plumber->splits()), QStringLiteral("Home:-120"));
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsScreen::escapeLeavesTheTransactionAsItWas() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    const int row = f.rowTitled("Employer");
    f.clickRow(row);
    QTest::keyClick(f.table(), Qt::Key_Return);
    QVERIFY(f.list().editPanelIsOpen());
    f.editor()->titleField()->selectAll();
    QTest::keyClicks(f.editor()->titleField(), "Someone else");
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    QVERIFY(!f.list().editPanelIsOpen());
    QCOMPARE(f.list().model()->rowAt(row).title(), QStringLiteral("Employer"));
    QVERIFY(!f.context().hasChanges());

    // Escape on a new transaction removes it, even after a save while the editor was open.
    const int before = f.list().model()->rowCount();
    f.clickToolbar(MainToolbar::kTransactionAdd);
    QCOMPARE(f.list().model()->rowCount(), before + 1);
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {},
                      f.cellCenter(f.rowTitled("Grocer"), TransactionListModel::FlagColumn));
    QVERIFY(f.list().editPanelIsOpen());
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    QCOMPARE(f.list().model()->rowCount(), before);
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsScreen::deleteFlagMatchAndUndoMatchFromTheTable() {
    WindowFixture f;
    Transaction* bank = f.transaction(f.checking, 0, "-120", QStringLiteral("PLUMBER INC"));
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-120"));
    bank->setOfxTitle(QStringLiteral("PLUMBER INC"));
    bank->setOfxDate(today());
    bank->setOfxFitID(QStringLiteral("X1"));
    Transaction* pending = f.transaction(f.checking, 1, "-120", QStringLiteral("Plumber again"));
    f.profile.app().save();
    f.selectInSidebar(QStringLiteral("Checking"));

    // A click on the flag of an unflagged row flags it, without selecting it.
    const int employer = f.rowTitled("Employer");
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {},
                      f.cellCenter(employer, TransactionListModel::FlagColumn));
    QVERIFY(f.list().model()->rowAt(employer).isPending());
    QVERIFY(f.list().selectedRows().isEmpty());
    QVERIFY(!f.context().hasChanges());

    // Match the pending and the bank line (both selected), then undo it from the editor.
    f.clickRow(f.rowTitled("PLUMBER INC"));
    f.clickRow(f.rowTitled("Plumber again"), Qt::ControlModifier);
    QCOMPARE(f.list().selectedRows().size(), 2);
    f.list().matchTransactions();
    QCOMPARE(f.profile.alerts.last().messageText,
             QStringLiteral("Are you sure you want to match these two transactions?"));
    QVERIFY(bank->isDeleted());
    QVERIFY(pending->isMatched());
    QCOMPARE(f.rowTitled("PLUMBER INC"), -1);
    f.doubleClickRow(f.rowTitled("Plumber again"));
    // The bank's line waits folded under the disclosure button.
    QVERIFY(f.disclosureButton()->isVisible());
    QVERIFY(!f.editor()->undoMatchButton()->isVisible());
    const int folded = f.editor()->height();
    QTest::mouseClick(f.disclosureButton(), Qt::LeftButton);
    QVERIFY(f.editor()->advancedViewIsShown());
    QVERIFY(f.editor()->undoMatchButton()->isVisible());
    QVERIFY(f.editor()->height() > folded);
    QCOMPARE(f.table()->verticalHeader()->sectionSize(f.list().indexOfEditedRow()), f.editor()->height());
    QTest::mouseClick(f.editor()->undoMatchButton(), Qt::LeftButton);
    QCOMPARE(f.profile.alerts.last().messageText,
             QStringLiteral("Are you sure you want to undo this match?"));
    QVERIFY(pending->isPending());
    QVERIFY(f.rowTitled("Plumber Inc") >= 0); // the bank line again, titled from the bank's text
    // The open editor shows the transaction as it now is: no bank line, nothing to undo.
    QVERIFY(f.list().editPanelIsOpen());
    QVERIFY(!f.editor()->undoMatchButton()->isVisible());
    QVERIFY(!f.disclosureButton()->isVisible());
    QVERIFY(f.editor()->height() < folded);
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    QVERIFY(!f.context().hasChanges());

    // Delete with the key, confirmed in the application's alert.
    const int rows = f.list().model()->rowCount();
    f.clickRow(f.rowTitled("Employer"));
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(f.profile.alerts.last().messageText,
             QStringLiteral("Are you sure you want to delete the transaction \"Employer\"?"));
    QCOMPARE(f.profile.alerts.last().buttons, (QStringList{"Delete", "Cancel"}));
    QCOMPARE(f.list().model()->rowCount(), rows - 1);
    QVERIFY(!f.context().hasChanges());

    // Cancel keeps it.
    f.profile.answer = [](const AlertRequest&) { return 1; };
    f.clickRow(f.rowTitled("Grocer"));
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(f.list().model()->rowCount(), rows - 1);
}

void tst_TransactionsScreen::theAdvancedAreaShowsTheAccountInAllAccounts() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled("Employer"));
    QVERIFY(f.list().editPanelIsOpen());
    QVERIFY(!f.disclosureButton()->isVisible()); // nothing to unfold
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    f.selectInSidebar(QStringLiteral("All Accounts"));
    f.doubleClickRow(f.rowTitled("Employer"));
    QVERIFY(f.disclosureButton()->isVisible());
    QVERIFY(!f.editor()->advancedViewIsShown());
    QTest::mouseClick(f.disclosureButton(), Qt::LeftButton);
    auto* accountRow = f.editor()->findChild<QLabel*>(QStringLiteral("advancedAccountRow"));
    QCOMPARE(accountRow->text(), QStringLiteral("Account: Checking"));
    QVERIFY(accountRow->isVisible());
    QTest::mouseClick(f.disclosureButton(), Qt::LeftButton);
    QVERIFY(!f.editor()->advancedViewIsShown());
    // The next opening starts folded again.
    QTest::mouseClick(f.disclosureButton(), Qt::LeftButton);
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Escape);
    f.doubleClickRow(f.rowTitled("Plumber"));
    QVERIFY(!f.editor()->advancedViewIsShown());
}

void tst_TransactionsScreen::undoReloadsTheListKeepingTheSelection() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    const int employer = f.rowTitled("Employer");
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, {},
                      f.cellCenter(employer, TransactionListModel::FlagColumn));
    QVERIFY(f.list().model()->rowAt(employer).isPending());
    f.clickRow(f.rowTitled("Plumber"));
    f.clickRow(f.rowTitled("Landlord & Sons"), Qt::ControlModifier);
    const QList<Transaction*> selected = f.list().selectedTransactions();
    QCOMPARE(selected.size(), 2);
    QCOMPARE(f.screen().statusBar()->statusField()->text(), QStringLiteral("2 Selected, -$1,020.00 Total"));

    QSignalSpy resets(f.list().model(), &QAbstractItemModel::modelReset);
    f.pressMenuShortcut(QStringLiteral("undo"));
    QCOMPARE(resets.size(), 1); // read again after the undo
    QVERIFY(!f.list().model()->rowAt(f.rowTitled("Employer")).isPending());
    QCOMPARE(f.list().selectedTransactions(), selected);
    QVERIFY(!f.context().hasChanges());
}

// A list whose newest days fill little of the window shows them at once and asks for its older rows, read
// off the main thread: the rows shown have their own balances, a row picked meanwhile stays selected and in
// view, and Select All waits for every row.
void tst_TransactionsScreen::aLongListShowsItsNewestDaysFirstAndKeepsTheSelection() {
    WindowFixture f;
    QSemaphore gate;
    TransactionListModel::setRowsReadAtOnceForTesting(2);
    TransactionListModel::setBeforeReadingOlderRowsForTesting([&gate] { gate.acquire(); });
    const auto restore = qScopeGuard([&gate] {
        gate.release(100);
        TransactionListModel::setRowsReadAtOnceForTesting(std::nullopt);
        TransactionListModel::setBeforeReadingOlderRowsForTesting({});
    });
    TransactionListModel* model = f.list().model();
    f.selectInSidebar(QStringLiteral("Checking"));
    f.list().toggleBalanceColumn(); // read again, with balances: the first read is left behind
    QVERIFY(!model->isWhole());
    const int whole = int(f.checking->transactions().size());
    QVERIFY(model->rowCount() < whole);
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->rowAt(row).runningBalance, f.list().model()->transactionAt(row)->runningBalance());
    const QString balance = f.screen().statusBar()->statusField()->text();
    f.clickRow(1);
    Transaction* picked = model->transactionAt(1);
    if (!qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        shelltest::screenshot(f.window(), QStringLiteral("transactions-list-newest-days"));

    QSignalSpy finished(model, &TransactionListModel::loadingFinished);
    gate.release(2);
    QVERIFY(finished.wait(5000));
    QCOMPARE(model->rowCount(), whole);
    QCOMPARE(f.list().selectedTransactions(), QList<Transaction*>{picked});
    QCOMPARE(f.screen().statusBar()->statusField()->text(), balance);
    for (int row = 0; row < model->rowCount(); ++row)
        QCOMPARE(model->rowAt(row).runningBalance, model->transactionAt(row)->runningBalance());

    // The oldest row selected and the list read again: it is selected again once the older rows arrive.
    f.clickRow(whole - 1);
    Transaction* oldest = model->transactionAt(whole - 1);
    f.list().toggleBalanceColumn();
    f.list().toggleBalanceColumn();
    QVERIFY(!model->isWhole());
    QVERIFY(f.list().selectedTransactions().isEmpty());
    finished.clear();
    gate.release();
    QVERIFY(finished.wait(5000));
    QCOMPARE(f.list().selectedTransactions(), QList<Transaction*>{oldest});

    // All accounts, held back again: Select All takes in the older rows first and totals every one.
    f.selectInSidebar(QStringLiteral("All Accounts"));
    QVERIFY(!model->isWhole());
    gate.release();
    f.table()->setFocus();
    QTest::keyClick(f.table(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(model->isWhole());
    QCOMPARE(f.list().selectedRows().size(), 7);
    QVERIFY(f.screen().statusBar()->statusField()->text().startsWith(QStringLiteral("7 Selected, ")));

    // End and Home go to the last and first row (not the row's last and first column), the row in sight.
    for (const auto& [key, row] : {std::pair{Qt::Key_End, 6}, std::pair{Qt::Key_Home, 0}}) {
        QTest::keyClick(f.table(), key);
        QCOMPARE(f.list().selectedRows(), QList<int>{row});
        QTRY_VERIFY(f.table()->viewport()->rect().contains(
            f.table()->visualRect(f.table()->model()->index(row, TransactionListModel::DateColumn))));
    }
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_TransactionsScreen::changesMadeElsewhereUpdateTheirRowsOnly() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickRow(f.rowTitled("Employer"));
    Transaction* employer = f.list().selectedTransactions().value(0);
    QSignalSpy resets(f.list().model(), &QAbstractItemModel::modelReset);

    // Another screen renames one, adds one to this account and one to another, and deletes one.
    Transaction* plumber = f.list().model()->transactionAt(f.rowTitled("Plumber"));
    plumber->setTitle(QStringLiteral("Plumber & Co"));
    f.transaction(f.checking, 0, "-3", QStringLiteral("Kiosk"));
    f.transaction(f.savings, 0, "-4", QStringLiteral("Bakery"));
    f.context().deleteObject(f.list().model()->transactionAt(f.rowTitled("Grocer")));
    f.profile.app().save();
    QCOMPARE(f.rowTitled("Plumber"), -1);
    QVERIFY(f.rowTitled("Plumber & Co") >= 0);
    QCOMPARE(f.rowTitled("Kiosk"), 0);
    QCOMPARE(f.rowTitled("Bakery"), -1);
    QCOMPARE(f.list().model()->rowCount(), 5);
    QCOMPARE(f.screen().statusBar()->statusField()->text(),
             QStringLiteral("Balance: $1,937.00")); // -3, +35.50
    QCOMPARE(f.list().selectedTransactions(), QList<Transaction*>{employer});

    // An edit in the list itself reads nothing again either.
    f.doubleClickRow(f.rowTitled("Kiosk"));
    f.editor()->titleField()->selectAll();
    QTest::keyClicks(f.editor()->titleField(), "News stand");
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Return);
    QVERIFY(f.rowTitled("News stand") >= 0);
    QCOMPARE(resets.size(), 0);
    QVERIFY(!f.context().hasChanges());
}

// The status bar's overall balance is the sidebar's "All Accounts" figure, whoever changed the records:
// another screen's save, undo, and a new rate of a foreign currency.
void tst_TransactionsScreen::theOverallBalanceIsTheSidebarsFigureAfterEveryChange() {
    WindowFixture f;
    const auto status = [&f] { return f.screen().statusBar()->statusField()->text(); };
    const auto sidebarTotal = [&f] {
        const QAbstractItemModel* sidebar = f.window()->sourceList()->model();
        const QModelIndexList rows =
            sidebar->match(sidebar->index(0, 0), Qt::DisplayRole, QStringLiteral("All Accounts"), 1,
                           Qt::MatchExactly | Qt::MatchRecursive);
        return QStringLiteral("Overall Balance: ") +
               rows.value(0).data(SidebarModel::BalanceTextRole).toString();
    };
    QCOMPARE(status(), QStringLiteral("Overall Balance: $1,870.50"));
    QCOMPARE(status(), sidebarTotal());

    f.transaction(f.checking, 0, "-3", QStringLiteral("Kiosk"));
    f.profile.app().save();
    QCOMPARE(status(), QStringLiteral("Overall Balance: $1,867.50"));
    QCOMPARE(status(), sidebarTotal());

    f.pressMenuShortcut(QStringLiteral("undo"));
    QTRY_COMPARE(status(), QStringLiteral("Overall Balance: $1,870.50"));
    QCOMPARE(status(), sidebarTotal());

    // A new rate of the euro changes what the savings count in dollars, and no transaction changes.
    Currency::withCode(QStringLiteral("EUR"), f.context())->setRate(test::dec("0.25"));
    f.profile.app().save();
    QTRY_COMPARE(status(), QStringLiteral("Overall Balance: $1,836.50"));
    QCOMPARE(status(), sidebarTotal());
}

void tst_TransactionsScreen::aRefreshWhileEditingKeepsTheEditorOverItsRow() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled("Landlord & Sons"));
    QVERIFY(f.list().editPanelIsOpen());
    f.editor()->titleField()->selectAll();
    QTest::keyClicks(f.editor()->titleField(), "Owner");
    // Another computer's changes merged meanwhile: the views are refreshed.
    f.transaction(f.checking, 0, "-3", QStringLiteral("Kiosk"));
    f.profile.app().save();
    static const int mergeTag = 0;
    CoreDataController::postRefreshViewsNotification(&mergeTag);
    QCoreApplication::processEvents();

    QVERIFY(f.rowTitled("Kiosk") >= 0);
    QVERIFY(f.list().editPanelIsOpen());
    QCOMPARE(f.editor()->titleField()->text(), QStringLiteral("Owner")); // nothing typed is lost
    const int row = f.list().indexOfEditedRow();
    QCOMPARE(f.list().model()->rowAt(row).title(), QStringLiteral("Landlord & Sons"));
    const QHeaderView* rows = f.table()->verticalHeader();
    QCOMPARE(rows->sectionSize(row), f.editor()->height());
    QCOMPARE(f.editor()->y(), rows->sectionViewportPosition(row));
    QTest::keyClick(f.editor()->titleField(), Qt::Key_Return);
    QVERIFY(f.rowTitled("Owner") >= 0);
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsScreen::theStatusTextSwitchesToTheClearedBalanceInAnAccount() {
    WindowFixture f;
    StatusField* status = f.screen().statusBar()->statusField();
    QLabel* mark = f.screen().statusBar()->balanceDisclosureIcon();
    const QString overall = status->text();
    QVERIFY(!mark->isVisible());
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(status->text(), overall); // nothing to switch in all accounts

    f.selectInSidebar(QStringLiteral("Checking"));
    QCOMPARE(status->text(), QStringLiteral("Balance: $1,904.50"));
    // The mark beside the text tells that it switches: drawn, right after the text.
    QVERIFY(mark->isVisible());
    QCoreApplication::processEvents();
    const QImage drawnMark = mark->grab().toImage();
    bool drawn = false;
    for (int y = 0; y < drawnMark.height(); ++y)
        for (int x = 0; x < drawnMark.width(); ++x)
            drawn = drawn || drawnMark.pixel(x, y) != drawnMark.pixel(0, 0);
    QVERIFY(drawn);
    QVERIFY(mark->geometry().left() >= status->geometry().right());
    QVERIFY(mark->geometry().left() - status->geometry().right() < 3 * mark->width());
    QTest::mouseClick(status, Qt::LeftButton);
    // Less the pending ones (flagged, without a bank amount): the grocer's two and the rent.
    QCOMPARE(status->text(), QStringLiteral("Cleared Balance: $2,880.00"));
    QCOMPARE(status->toolTip(), AccountViewController::kClearedBalanceTooltip);
    QTest::mouseClick(status, Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Balance: $1,904.50"));
    QCOMPARE(status->toolTip(), QString());

    // Another account starts with the plain balance.
    QTest::mouseClick(status, Qt::LeftButton);
    f.selectInSidebar(QStringLiteral("Savings"));
    QVERIFY(status->text().startsWith(QStringLiteral("Balance: ")));
    QCOMPARE(status->toolTip(), QString());
}

void tst_TransactionsScreen::theBalanceShowsOnceTheSidebarHasSummedIt_data() {
    QTest::addColumn<QString>("visited");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all accounts, as the window opens") << QString() << "Overall Balance: $1,867.50";
    QTest::newRow("an account visited") << "Checking"
                                        << "Balance: $1,901.50";
}

// On a store so large that the sidebar sums its balances off the main thread, the window shows before they
// come: the status line shows no figure meanwhile (the list does not sum the account on the main thread
// either), and the right one, with a change saved meanwhile, in the event that brings the sums.
void tst_TransactionsScreen::theBalanceShowsOnceTheSidebarHasSummedIt() {
    QFETCH(QString, visited);
    QFETCH(QString, expected);
    WindowFixture f;
    f.profile.end();
    QSemaphore gate;
    SidebarModel::setStoreSummedInBackgroundForTesting(0);
    BudgetBadgeCounter::setBeforeSummingForTesting([&gate] { gate.acquire(); });
    const auto restore = qScopeGuard([&gate] {
        gate.release(100);
        SidebarModel::setStoreSummedInBackgroundForTesting(std::nullopt);
        BudgetBadgeCounter::setBeforeSummingForTesting({});
    });
    f.profile.launch();
    QTRY_VERIFY(f.profile.mainWindowShown());
    f.showWindow();
    const StatusField* status = f.screen().statusBar()->statusField();
    const QLabel* mark = f.screen().statusBar()->balanceDisclosureIcon();
    QCOMPARE(status->text(), QString());
    if (!visited.isEmpty())
        f.selectInSidebar(visited);
    QCOMPARE(status->text(), QString());
    QVERIFY(!mark->isVisible()); // no switch beside no figure
    f.transaction(f.account(QStringLiteral("Checking")), 0, "-3", QStringLiteral("Kiosk"));
    f.save();
    QCOMPARE(status->text(), QString());
    if (!visited.isEmpty())
        shelltest::screenshot(f.window(), QStringLiteral("transactions-balance-being-summed"));

    const SidebarModel* sidebar = f.window()->sourceList()->sidebarModel();
    gate.release();
    QTRY_VERIFY(sidebar->overallBalance().has_value());
    QCOMPARE(status->text(), expected);
    QCOMPARE(mark->isVisible(), !visited.isEmpty());
    if (!visited.isEmpty())
        shelltest::screenshot(f.window(), QStringLiteral("transactions-balance-summed"));
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_TransactionsScreen::draggedRowsAreHeldByTheApplicationUntilTheDragEnds() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickRow(f.rowTitled("Plumber"));
    f.clickRow(f.rowTitled("Employer"), Qt::ControlModifier);
    const QList<Transaction*> chosen = f.list().selectedTransactions();
    QCOMPARE(chosen.size(), 2);

    // What a drop target would find while the drag runs (the offscreen platform ends a drag at once).
    QList<Transaction*> duringTheDrag;
    connect(f.table(), &TransactionsTable::dragWillStart, this,
            [&] { duringTheDrag = f.profile.app().draggedTransactions(); });
    const QPoint from = f.cellCenter(f.rowTitled("Plumber"), TransactionListModel::DescriptionColumn);
    QTest::mousePress(f.table()->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(f.table()->viewport(), from + QPoint(0, 30));
    QTest::mouseMove(f.table()->viewport(), from + QPoint(0, 60));
    QCOMPARE(duringTheDrag, chosen);
    QVERIFY(f.profile.app().draggedTransactions().isEmpty());
    QCOMPARE(f.list().selectedTransactions(), chosen);
}

void tst_TransactionsScreen::heightsFollowNotesSplitsAndTheEditor() {
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.readAllRows();
    const QHeaderView* rows = f.table()->verticalHeader();
    const QFont font = f.table()->font();
    const int plain = rows->sectionSize(f.rowTitled("Employer"));
    const int split = rows->sectionSize(f.rowTitled("Landlord & Sons"));
    QCOMPARE(plain, TransactionCellDelegate::rowHeight(font, false, 1));
    QVERIFY(split >= 3 * (QFontMetrics(font).height() + 3) - 3);
    QVERIFY(split > plain);
}

namespace {
// The heights of the rows of every list as the list is first drawn.
class FirstDrawings : public QObject {
public:
    QHash<const QObject*, QList<int>> heights;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const auto* table = qobject_cast<const TransactionsTable*>(watched->parent());
        if (table == nullptr || watched != table->viewport() || heights.contains(table))
            return false;
        QList<int>& rows = heights[table];
        for (int row = 0; row < table->model()->rowCount(); ++row)
            rows.append(table->verticalHeader()->sectionSize(row));
        return false;
    }
};
} // namespace

// The split row with notes is taller than the rest: it has its height when the launched window first draws
// the list, rather than growing a moment later and having the list drawn twice.
void tst_TransactionsScreen::theRowsInSightHaveTheirHeightsWhenTheListIsFirstDrawn() {
    FirstDrawings drawings;
    qApp->installEventFilter(&drawings);
    WindowFixture f;
    qApp->removeEventFilter(&drawings);
    const TransactionsTable* table = f.table();
    QVERIFY(drawings.heights.contains(table));
    QCoreApplication::processEvents(); // any height that follows a drawing
    QList<int> now;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        now.append(table->verticalHeader()->sectionSize(row));
    QCOMPARE(drawings.heights.value(table), now);
    QVERIFY(table->verticalHeader()->sectionSize(f.rowTitled("Landlord & Sons")) >
            table->verticalHeader()->sectionSize(f.rowTitled("Employer")));
}

// Another computer's sync or another screen changes one key of one transaction; the list then shows what a
// list read afresh from the store shows: rows, order, running balances and the status line.
void tst_TransactionsScreen::aChangeToOneKeyElsewhereShowsWhatTheStoreHolds_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("merged"); // saved on another context and merged as a sync does, or saved here
    QTest::addColumn<bool>("allAccounts"); // the list of all accounts, or Checking's with running balances
    for (const bool allAccounts : {false, true})
        for (const bool merged : {true, false})
            for (const char* key : {"amount", "date", "account", "category"})
                QTest::addRow("%s %s in %s", key, merged ? "merged" : "saved",
                              allAccounts ? "all accounts" : "an account")
                    << QString::fromLatin1(key) << merged << allAccounts;
}

void tst_TransactionsScreen::aChangeToOneKeyElsewhereShowsWhatTheStoreHolds() {
    QFETCH(QString, key);
    QFETCH(bool, merged);
    QFETCH(bool, allAccounts);
    WindowFixture f;
    if (!allAccounts) {
        f.selectInSidebar(QStringLiteral("Checking"));
        f.list().toggleBalanceColumn();
    }
    f.readAllRows();
    const QStringList before = WindowFixture::shownRows(*f.list().model());
    const QString statusBefore = f.screen().statusBar()->statusField()->text();

    const auto change = [&key](ObjectContext& context) {
        Transaction* plumber = nullptr;
        for (Transaction* t : Transaction::allInContext(context))
            if (t->title() == QLatin1String("Plumber"))
                plumber = t;
        QVERIFY(plumber);
        if (key == QLatin1String("amount"))
            plumber->setAmount(test::dec("-20"));
        else if (key == QLatin1String("date"))
            plumber->setDate(today().daysAgo_DL(10)); // below the grocer's two
        else if (key == QLatin1String("account"))
            for (Account* account : Account::allInContext(context))
                if (account->name() == QLatin1String("Savings"))
                    plumber->setAccount(account);
        if (key == QLatin1String("category"))
            for (CategoryDL* category : CategoryDL::allInContext(context))
                if (category->name() == QLatin1String("Fun"))
                    plumber->setSingleCategory(category);
    };
    if (merged) {
        std::unique_ptr<ObjectContext> other = f.context().store().newContext();
        change(*other);
        QList<SaveNotification> saves;
        const quint64 listener = f.context().store().addSaveListener(
            [&saves](const SaveNotification& saved) { saves.append(saved); });
        QVERIFY(other->save());
        f.context().store().removeSaveListener(listener);
        QCOMPARE(saves.size(), 1);
        f.context().mergeChangesFromSave(saves.first());
        static const int syncTag = 0;
        NotificationCenter::defaultCenter().post(
            CoreDataController::kRefreshAllViewsNotification,
            CoreDataController::refreshViewsNotificationObject(),
            {{QStringLiteral("Sender"),
              QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&syncTag)))},
             {QStringLiteral("ChangeSet"), QVariant::fromValue(ChangeSet::fromSave(saves.first()))}});
    } else {
        change(f.context());
        f.save();
    }
    QCoreApplication::processEvents();
    f.readAllRows();

    TransactionsTableController fresh(f.context());
    if (allAccounts)
        fresh.showAllTransactions();
    else
        fresh.showTransactionsForAccount(f.checking);
    QCOMPARE(fresh.balanceColumnIsShowing(), !allAccounts);
    const QStringList shown = WindowFixture::shownRows(*f.list().model());
    QVERIFY(shown != before); // the change is one the list must show
    QCOMPARE(shown, WindowFixture::shownRows(*fresh.model()));
    const QString status = f.screen().statusBar()->statusField()->text();
    QCOMPARE(status, fresh.statusMessage());
    QCOMPARE(status == statusBefore, key == QLatin1String("date") || key == QLatin1String("category"));
    if (allAccounts)
        return;
    // The newest row's running balance is the account's balance.
    QCOMPARE(status, QStringLiteral("Balance: ") +
                         fresh.model()->index(0, TransactionListModel::BalanceColumn).data().toString());
}

// The row commands of the context menu and of the main menu, with none, one and several rows selected:
// a command that acts on one row is disabled for two, one that acts on each selected row for none.
// The row menu speaks for the list it opened over, asked before whatever widget holds the keyboard: a
// focused widget that refuses Delete (as the editor's fields refuse it) leaves the menu's Delete on, and
// choosing it asks about the list's selected row.
void tst_TransactionsScreen::theRowMenuAsksItsListBeforeTheFocusedWidget() {
    class RefusesDelete : public QWidget, public CommandResponder {
    public:
        using QWidget::QWidget;
        bool validateCommand(const QString& command, CommandState& state) override {
            if (command != QLatin1String("delete"))
                return false;
            state.enabled = false;
            return true;
        }
        void performCommand(const QString&) override {}
    };
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.clickRow(f.rowTitled(QStringLiteral("Plumber")));
    auto* refusing = new RefusesDelete(f.screen().transactionsView());
    refusing->setFocusPolicy(Qt::StrongFocus);
    refusing->setGeometry(0, 0, 4, 4);
    refusing->show();
    refusing->setFocus();
    QCOMPARE(QApplication::focusWidget(), refusing);
    QVERIFY(!CommandRouter::of(f.window())->validate(QStringLiteral("delete")).enabled);

    const QList<std::pair<QString, bool>> items = contextMenuItems(f);
    QVERIFY(items.contains(std::pair<QString, bool>(QStringLiteral("Delete"), true)));
    f.profile.answer = [](const AlertRequest&) { return 1; }; // Cancel
    QTimer::singleShot(0, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* item : menu->actions())
                if (item->objectName() == QLatin1String("delete")) {
                    menu->close();
                    item->trigger();
                }
    });
    const QPoint at = f.cellCenter(0, TransactionListModel::DescriptionColumn);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, f.table()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.table()->viewport(), &event);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.first().messageText,
             QStringLiteral("Are you sure you want to delete the transaction \"Plumber\"?"));
    delete refusing;
}

void tst_TransactionsScreen::theRowCommandsFollowHowManyRowsAreSelected_data() {
    QTest::addColumn<QStringList>("selected"); // the rows clicked, the first plainly and the others with Ctrl
    QTest::addColumn<bool>("deselectAgain");   // Ctrl-clicks the last one once more
    QTest::addColumn<bool>("all");             // Ctrl+A afterwards
    QTest::addColumn<bool>("eachSelected");    // commands that act on every selected row
    QTest::addColumn<bool>("oneSelected");     // commands that act on exactly one

    QTest::newRow("none") << QStringList{"Plumber"} << true << false << false << false;
    QTest::newRow("one") << QStringList{"Plumber"} << false << false << true << true;
    QTest::newRow("two") << QStringList{"Plumber", "Employer"} << false << false << true << false;
    QTest::newRow("all") << QStringList{"Plumber"} << false << true << true << false;
}

void tst_TransactionsScreen::theRowCommandsFollowHowManyRowsAreSelected() {
    QFETCH(QStringList, selected);
    QFETCH(bool, deselectAgain);
    QFETCH(bool, all);
    QFETCH(bool, eachSelected);
    QFETCH(bool, oneSelected);
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    for (qsizetype i = 0; i < selected.size(); ++i)
        f.clickRow(f.rowTitled(selected[i]), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
    if (deselectAgain)
        f.clickRow(f.rowTitled(selected.last()), Qt::ControlModifier);
    if (all)
        QTest::keyClick(f.table(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f.table());
    const int count = int(f.list().selectedRows().size());
    QCOMPARE(count, all ? 5 : deselectAgain ? 0 : int(selected.size()));

    QAction* remove = f.openedMenuItem(QStringLiteral("&Edit"), QStringLiteral("Delete"));
    QVERIFY(remove);
    QCOMPARE(remove->isEnabled(), eachSelected);
    QAction* schedule = f.openedMenuItem(QStringLiteral("&Transaction"),
                                         QStringLiteral("New Scheduled Transaction from Transaction"));
    QVERIFY(schedule);
    QCOMPARE(schedule->isEnabled(), oneSelected);
    // The context menu last: the offscreen platform gives the focus back to no widget when it closes.
    const QList<std::pair<QString, bool>> expected{
        {"Edit Transaction", eachSelected}, // one row opens the editor, several the batch edit
        {"Mark as Pending", oneSelected},
        {"Match Transactions", true}, // refuses other than two with its own alert
        {"New Scheduled Transaction from Transaction", oneSelected},
        {"Delete", eachSelected}};
    QCOMPARE(contextMenuItems(f, oneSelected ? QStringLiteral("transactions-row-menu") : QString()),
             expected);
    QVERIFY(f.profile.alerts.isEmpty());

    // What the one-row command makes: a scheduled item of the selected transaction.
    if (oneSelected) {
        f.showWindow(); // active again after the menu
        f.clickRow(f.rowTitled(QStringLiteral("Plumber")));
        QCOMPARE(QApplication::focusWidget(), f.table());
        f.openedMenuItem(QStringLiteral("&Transaction"),
                         QStringLiteral("New Scheduled Transaction from Transaction"), WindowFixture::PickIt);
        QCOMPARE(ScheduledItem::countInContext(f.context()), 1);
        QCOMPARE(ScheduledItem::allInContext(f.context()).first()->title(), QStringLiteral("Plumber"));
    }
}

// With the focus in the inline editor the Delete key and the menu's Delete are the editor's: the row being
// edited is not deleted from under it.
void tst_TransactionsScreen::theMenusDeleteLeavesTheRowUnderTheEditor_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Delete") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

void tst_TransactionsScreen::theMenusDeleteLeavesTheRowUnderTheEditor() {
    QFETCH(int, key);
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.doubleClickRow(f.rowTitled("Plumber"));
    QVERIFY(f.list().editPanelIsOpen());
    f.splitButton()->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), f.splitButton());
    QVERIFY(!f.openedMenuItem(QStringLiteral("&Edit"), QStringLiteral("Delete"))->isEnabled());
    QTest::keyClick(f.splitButton(), Qt::Key(key));
    QVERIFY(f.list().editPanelIsOpen());
    QVERIFY(f.rowTitled("Plumber") >= 0);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_TransactionsScreen::screenshots() {
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    WindowFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    f.list().toggleBalanceColumn();
    f.selectInSidebar(QStringLiteral("Savings"));
    f.selectInSidebar(QStringLiteral("Checking"));
    f.readAllRows();
    f.clickRow(f.rowTitled("Employer"));
    shelltest::screenshot(f.window(), QStringLiteral("transactions-list"));
    f.doubleClickRow(f.rowTitled("Landlord & Sons"));
    QVERIFY(f.list().editPanelIsOpen());
    shelltest::screenshot(f.window(), QStringLiteral("transactions-editor-split"));
    f.selectInSidebar(QStringLiteral("All Accounts"));
    f.readAllRows();
    shelltest::screenshot(f.window(), QStringLiteral("transactions-all-accounts"));
    f.doubleClickRow(f.rowTitled("Employer"));
    QTest::mouseClick(f.disclosureButton(), Qt::LeftButton);
    shelltest::screenshot(f.window(), QStringLiteral("transactions-editor-advanced"));
}

QTEST_MAIN(tst_TransactionsScreen)
#include "tst_TransactionsScreen.moc"
