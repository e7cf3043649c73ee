/*
 * Drives a transaction list controller through showing, selecting, editing, deleting, matching and
 * flagging, and checks what the user would see after each step. A test typically builds accounts
 * and transactions in a ListFixture, saves them, creates the controller on the fixture's context
 * and then shows a list, because rows exist only once a list has been chosen. Selections go
 * through the real selection model, while the editor panel is replaced by a fake and the alerts
 * are answered from a queue in the fixture. Results are read back as row titles, selected titles,
 * alert texts and the context's unsaved changes. The save hook, the sticky date and the remembered
 * account are reached through shared objects rather than through the controller.
 */
#include "transactions/ListFixture.h"
#include "transactions/TransactionEditorPanel.h"
#include "transactions/TransactionsTableController.h"

#include "model/CategoryDL.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {
// The editor as the list sees it; `write` stands for what the user typed.
class FakeEditor : public TransactionEditorPanel {
public:
    void setTransaction(Transaction* transaction) override { transaction_ = transaction; }
    Transaction* transaction() const override { return transaction_; }
    void setup(bool isAdd) override { isAdd_ = isAdd; }
    bool isAdd() const override { return isAdd_; }
    // Does nothing while `write` is unset, since calling an empty std::function would throw. Tests
    // that don't care about typed values can therefore close the editor with write-back and leave
    // the transaction as it was.
    void writeFieldsToTransaction() override {
        if (write)
            write(transaction_);
    }
    void showPanel() override { shown = true; }
    void hidePanel() override { shown = false; }

    // Set by a test after the editor is open. It runs only when the controller asks for a
    // write-back, so a changed field proves that the request came and an unchanged one that it did
    // not.
    std::function<void(Transaction*)> write;
    bool shown = false;

private:
    Transaction* transaction_ = nullptr;
    bool isAdd_ = false;
};

// Reads the rows in display order, newest day first, so a comparison checks the sorting as well as
// the contents. It covers just the rows the model currently counts, which can be fewer than the
// account holds while a long list is still loading.
QStringList titles(TransactionsTableController& list) {
    QStringList result;
    for (int row = 0; row < list.model()->rowCount(); ++row)
        result.append(list.model()->rowAt(row).title());
    return result;
}

// Asks the controller, not the selection model, so the result also covers its mapping from
// selected rows to transactions.
QStringList selectedTitles(TransactionsTableController& list) {
    QStringList result;
    for (Transaction* t : list.selectedTransactions())
        result.append(t->title());
    return result;
}

// Selects full rows, from the first column to the last, as a click in a table would. The ranges
// are gathered first and applied in one call, so the controller never sees a half-built selection,
// which matters when a selection change closes an open editor. An empty `rows` clears the
// selection.
void select(TransactionsTableController& list, const QList<int>& rows) {
    QItemSelection selection;
    for (const int row : rows)
        selection.select(list.model()->index(row, 0),
                         list.model()->index(row, TransactionListModel::ColumnCount - 1));
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Counts the saves that go through the shared hook while `action` runs; each one is still carried
// out.
int savesDuring(const std::function<void()>& action) {
    int saves = 0;
    TransactionListServices& services = TransactionListServices::shared();
    // This has to be a copy: a reference would follow the assignment below, and the counting hook
    // would then call itself without end.
    const std::function<void()> save = services.save;
    services.save = [&] {
        ++saves;
        save();
    };
    action();
    // The counting hook refers to local variables of this function, so the former hook must be
    // back in place before they go out of scope.
    services.save = save;
    return saves;
}
} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once for each row. Each test
// builds its own fixture and controller.
class tst_TransactionsTableController : public QObject {
    Q_OBJECT
private slots:
    void statusMessage_data();
    void statusMessage();
    void theTotalOfAWideSelectionReadsItsRowsTogether();
    void selectionIsKeptByTransactionAcrossReloads();
    void aKeptOrEditedRowAmongTheOlderRowsBringsThem();
    void balanceColumnChoiceAppliesToEveryAccountList();
    void rememberedAccountOrTheFirstInSidebarOrder();
    void addingFlagsByAccountTypeAndTakesTheStickyDate();
    void escapeDecidesByTheEditorsAddState();
    void returnWritesBackReplacesTheRowAndKeepsItSelected();
    void selectingAnotherRowWritesTheEditBackAndKeepsTheClickedRow();
    void deletingAsksWithTheTitleOrTheCount_data();
    void deletingAsksWithTheTitleOrTheCount();
    void matching();
    void undoingAMatch();
    void flagCommandAndClick();
};

// The expected texts follow from the data built in statusMessage(): a checking account opening at
// 100 with a pending -10 and a cleared -5, and a euro account opening at 0 with -1 and -2. One
// euro counts as two dollars.
void tst_TransactionsTableController::statusMessage_data() {
    QTest::addColumn<QString>("source"); // "checking", "euros", "all" or "set"
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("expected");

    // 100 - 10 - 5 = 85. One selected row does not replace the balance; the selection total takes
    // over from two rows on.
    QTest::newRow("account list") << "checking" << QList<int>{0} << false << "Balance: $85.00";
    // The pending -10 is left out: 100 - 5 = 95.
    QTest::newRow("account list, cleared") << "checking" << QList<int>{} << true << "Cleared Balance: $95.00";
    // Euros are converted before adding: 85 + (-3 × 2) = 79.
    QTest::newRow("all accounts") << "all" << QList<int>{} << false << "Overall Balance: $79.00";
    // A given set of transactions has no balance of its own, so with fewer than two rows selected
    // there is nothing to report.
    QTest::newRow("given set, one selected") << "set" << QList<int>{0} << false << "";
    QTest::newRow("given set, two selected, home currency")
        << "set" << QList<int>{0, 1} << false << "2 Selected, -$15.00 Total";
    // This row and the next select the same two transactions, E1 and E2. Inside their own account
    // they add up to -3 euros; among all accounts the sum is converted to -6 dollars.
    QTest::newRow("foreign account: its own currency")
        << "euros" << QList<int>{0, 1} << false << "2 Selected, -€3.00 Total";
    QTest::newRow("the same rows in all accounts: home currency")
        << "all" << QList<int>{0, 1} << false << "2 Selected, -$6.00 Total";
}

// Rows not yet shown have only their order read; the total of a selection over many pages reads the rest
// of those rows at once, not a page at a time, and adds every one.
void tst_TransactionsTableController::theTotalOfAWideSelectionReadsItsRowsTogether() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("0"));
    Account* euros = f.account("Euros", "EUR", test::dec("0"));
    // Every third row is in euros, which makes 200 of them against 400 in dollars. The days repeat
    // after 40, so many rows share a date.
    for (int i = 0; i < 600; ++i)
        f.transaction(i % 3 == 0 ? euros : checking, i % 40, "-1", QStringLiteral("Row %1").arg(i));
    f.save();

    TransactionsTableController list(f.context());
    list.showAllTransactions();
    // Row 599 must exist before an index for it can be made, so the list is loaded to its end
    // first.
    list.model()->finishLoading();
    // Created after loading, so that reads made while the list was filling are not counted.
    QSignalSpy reads(list.model(), &TransactionListModel::rowDetailsRead);
    QItemSelection all(list.model()->index(0, 0),
                       list.model()->index(599, TransactionListModel::ColumnCount - 1));
    list.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
    // 400 dollars and 200 euros at half the dollar's rate.
    QCOMPARE(list.statusMessage(), QStringLiteral("600 Selected, -$800.00 Total"));
    // One read spanning rows 0 to 599 is expected. Reading page by page would give the same total
    // but several signals.
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first(), (QList<QVariant>{0, 599}));
}

void tst_TransactionsTableController::statusMessage() {
    QFETCH(QString, source);
    QFETCH(QList<int>, selected);
    QFETCH(bool, cleared);
    QFETCH(QString, expected);

    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("100"));
    Account* euros = f.account("Euros", "EUR", test::dec("0"));
    f.transaction(euros, 0, "-1", "E1");
    f.transaction(euros, 0, "-2", "E2");
    Transaction* pending = f.transaction(checking, 1, "-10", "Pending");
    Transaction* cleared1 = f.transaction(checking, 2, "-5", "Cleared");
    // The fixture's transactions start out flagged, which for one entered by hand means pending.
    // Clearing the flag makes this one count towards the cleared balance.
    cleared1->setIsFlagged(false);
    f.save();

    TransactionsTableController list(f.context());
    // Connected before a list is shown, so it also catches messages sent by the switch itself.
    QSignalSpy messages(&list, &TransactionsTableController::statusMessageUpdated);
    if (source == "checking")
        list.showTransactionsForAccount(checking);
    else if (source == "euros")
        list.showTransactionsForAccount(euros);
    else if (source == "all")
        list.showAllTransactions();
    else
        list.showTransactions({pending, cleared1});
    list.setShowReconciledBalance(cleared);
    select(list, selected);
    QCOMPARE(list.statusMessage(), expected);
    QVERIFY(!messages.isEmpty());
    // The last signal must carry the same text as the getter, or a status bar fed by the signal
    // would go stale.
    QCOMPARE(messages.last().first().toString(), expected);
}

void tst_TransactionsTableController::selectionIsKeptByTransactionAcrossReloads() {
    ListFixture f;
    Account* checking = f.account("Checking");
    for (int day = 0; day < 5; ++day)
        f.transaction(checking, day * 2, "-1", QStringLiteral("T%1").arg(day));
    f.save();
    TransactionsTableController list(f.context());
    // Checks the model's signals and indexes on each change and reports a breach as a test
    // failure, which matters here because the rows are reloaded underneath a live selection.
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.showTransactionsForAccount(checking);
    select(list, {1, 3});
    QCOMPARE(selectedTitles(list), (QStringList{"T1", "T3"}));

    // New rows above the selection, then a full reload: the same transactions stay selected.
    f.transaction(checking, 1, "-1", "New1");
    f.transaction(checking, 3, "-1", "New3");
    f.save();
    list.refreshTransactionsView();
    QCOMPARE(titles(list).mid(0, 4), (QStringList{"T0", "New1", "T1", "New3"}));
    QCOMPARE(selectedTitles(list), (QStringList{"T1", "T3"}));
}

// A long list read again shows its newest days only: a row kept selected among its older rows asks for them
// and is selected again when they arrive; a row opened for editing among them takes them in at once.
void tst_TransactionsTableController::aKeptOrEditedRowAmongTheOlderRowsBringsThem() {
    ListFixture f;
    Account* checking = f.account("Checking");
    QList<Transaction*> made;
    for (int day = 0; day < 20; ++day)
        made.append(f.transaction(checking, day, "-1", QStringLiteral("T%1").arg(day)));
    f.save();
    // The limit is shared by all models, so it is set before this list reads anything. With 3 rows
    // at once, 20 transactions on 20 different days are enough to count as a long list.
    TransactionListModel::setRowsReadAtOnceForTesting(3);
    // A failing QCOMPARE or QVERIFY returns from the function at once; the guard puts the normal
    // limit back on that path too, so later tests are not affected.
    const auto restore = qScopeGuard([] { TransactionListModel::setRowsReadAtOnceForTesting(std::nullopt); });
    TransactionsTableController list(f.context());
    FakeEditor editor;
    list.setEditorPanel(&editor);
    QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.showTransactionsForAccount(checking);
    // Row 15 lies beyond the first rows read and could not be selected before the rest has
    // arrived.
    list.model()->finishLoading();
    select(list, {15});
    QCOMPARE(selectedTitles(list), QStringList{"T15"});

    QSignalSpy arrived(list.model(), &TransactionListModel::loadingFinished);
    list.refreshTransactionsView();
    // Right after the reload the older rows are still absent, so T15 has no row and the selection
    // is empty for a while. The controller has to remember the transaction in the meantime.
    QVERIFY(!list.model()->isWhole());
    QVERIFY(list.selectedTransactions().isEmpty());
    QVERIFY(arrived.wait(5000));
    QCOMPARE(list.model()->rowCount(), 20);
    QCOMPARE(selectedTitles(list), QStringList{"T15"});

    // Moves the selection to the newest row, so that nothing selected asks for the older rows and
    // the next step has to bring them in by itself.
    select(list, {0});
    list.refreshTransactionsView();
    QVERIFY(!list.model()->isWhole());
    // Unlike the kept selection above, editing cannot wait for the rows: the panel needs a row to
    // belong to, so the list must be whole when this call returns. With one transaction per day,
    // made[18] is at row 18.
    list.showEditPanelForTransaction(made[18]);
    QVERIFY(list.model()->isWhole());
    QCOMPARE(list.indexOfEditedRow(), 18);
    QCOMPARE(selectedTitles(list), QStringList{"T18"});
    QCOMPARE(editor.transaction(), made[18]);
}

void tst_TransactionsTableController::balanceColumnChoiceAppliesToEveryAccountList() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Account* savings = f.account("Savings");
    {
        // The inner scope destroys this controller before the next one is created. The choice can
        // then reach the second controller only through stored settings, as it would after a
        // restart.
        TransactionsTableController list(f.context());
        list.showTransactionsForAccount(checking);
        QVERIFY(!list.balanceColumnIsShowing());
        list.toggleBalanceColumn();
        QVERIFY(list.balanceColumnIsShowing());
        list.showTransactionsForAccount(savings);
        QVERIFY(list.balanceColumnIsShowing());
        // The list of all accounts hides the column even though the choice is on; the choice
        // itself is kept, as the second controller shows.
        list.showAllTransactions();
        QVERIFY(!list.balanceColumnIsShowing());
    }
    TransactionsTableController afterRestart(f.context());
    QSignalSpy shown(&afterRestart, &TransactionsTableController::balanceColumnVisibilityChanged);
    // The controller has to announce the column when the list is shown, not just answer when
    // asked, because a view learns of it through the signal.
    afterRestart.showTransactionsForAccount(savings);
    QVERIFY(afterRestart.balanceColumnIsShowing());
    QCOMPARE(shown.last().first().toBool(), true);
}

// The remembered account wins as long as it can be found. When nothing is remembered, when the
// account has been deleted or when the stored value is no identifier, the account with the lowest
// index is used.
void tst_TransactionsTableController::rememberedAccountOrTheFirstInSidebarOrder() {
    ListFixture f;
    Account* first = f.account("First");
    first->setIndex(0);
    Account* second = f.account("Second");
    second->setIndex(1);
    f.save();
    QCOMPARE(TransactionsTableController::defaultAccountForNewTransaction(f.context()), first);
    TransactionsTableController::rememberAccountSelection(second);
    QCOMPARE(TransactionsTableController::defaultAccountForNewTransaction(f.context()), second);
    f.context().deleteObject(second);
    f.save();
    QCOMPARE(TransactionsTableController::defaultAccountForNewTransaction(f.context()), first);
    // Overwrites the stored value with text that cannot be resolved to an account; the lookup has
    // to fall back rather than fail.
    UserDefaults::standard().setObject(QStringLiteral("not an identifier"),
                                       TransactionsTableController::kLastUsedAccountKey);
    QCOMPARE(TransactionsTableController::defaultAccountForNewTransaction(f.context()), first);
}

void tst_TransactionsTableController::addingFlagsByAccountTypeAndTakesTheStickyDate() {
    ListFixture f;
    Account* cash = f.account("Wallet");
    cash->setType(QStringLiteral("cash"));
    Account* checking = f.account("Checking");
    f.transaction(checking, 3, "-1", "Old");
    f.save();
    TransactionsTableController list(f.context());
    FakeEditor editor;
    list.setEditorPanel(&editor);

    list.showTransactionsForAccount(cash);
    Transaction* inCash = list.addTransaction();
    // A transaction in a cash account starts unflagged, while the one added to the checking
    // account below starts as pending.
    QVERIFY(!inCash->isFlagged());
    QVERIFY(!inCash->hasChanges()); // saved at once: no write waits while the user types
    QVERIFY(list.editPanelIsOpen() && editor.isAdd() && editor.shown);
    QCOMPARE(list.indexOfEditedRow(), 0);
    // Closes the first editor before the list is switched. No `write` is set, so the transaction
    // keeps the values it was made with.
    list.closeEditPanelWriteChanges(true);

    TransactionListServices::shared().stickyDateIsOn = [] { return true; };
    TransactionListServices::shared().setLastEnteredDate(ListFixture::today().daysAgo_DL(10));
    // The list of all accounts does not say which account a new transaction belongs to, so the
    // remembered one decides.
    TransactionsTableController::rememberAccountSelection(checking);
    list.showAllTransactions();
    Transaction* inChecking = list.addTransaction();
    QCOMPARE(inChecking->account(), checking);
    QVERIFY(inChecking->isPending());
    // The date comes from the last one entered, 10 days ago, not from today. That places the new
    // row below "Old", which is 3 days old, so the edited row has to be looked up and cannot be
    // assumed to be the first.
    QCOMPARE(inChecking->date(), ListFixture::today().daysAgo_DL(10));
    QCOMPARE(list.selectedTransactions(), (QList<Transaction*>{inChecking}));
    QCOMPARE(list.model()->rowOf(inChecking), list.indexOfEditedRow());
}

// A new transaction is saved when it is made; Escape still removes it, even after another save happened
// while the editor was open. Escape on an existing transaction writes nothing and saves nothing.
void tst_TransactionsTableController::escapeDecidesByTheEditorsAddState() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Transaction* existing = f.transaction(checking, 1, "-7", "Existing");
    f.save();
    TransactionsTableController list(f.context());
    FakeEditor editor;
    list.setEditorPanel(&editor);
    QSignalSpy closed(&list, &TransactionsTableController::didCloseEditPanel);
    list.showTransactionsForAccount(checking);

    Transaction* added = list.addTransaction();
    list.clickedFlagAtRow(list.model()->rowOf(existing)); // saves while the editor is open
    list.closeEditPanelDiscardingChanges();
    // The decision rests on the editor's add state. Whether the transaction has been saved says
    // nothing here, because both the adding and the flag click have already saved it.
    QVERIFY(added->isDeleted());
    QCOMPARE(titles(list), QStringList{"Existing"});
    QCOMPARE(closed.size(), 1);
    QVERIFY(!f.context().hasChanges());

    select(list, {0});
    list.showEditPanel();
    QVERIFY(!editor.isAdd());
    // Would rename the transaction if Escape wrote the fields back. The title check and the count
    // of 0 saves below rule out both a write and a needless save.
    editor.write = [](Transaction* t) { t->setTitle(QStringLiteral("Typed")); };
    QCOMPARE(savesDuring([&] { list.closeEditPanelDiscardingChanges(); }), 0);
    QCOMPARE(existing->title(), QStringLiteral("Existing"));
    QVERIFY(!existing->isDeleted());
    QCOMPARE(closed.size(), 2);
}

void tst_TransactionsTableController::returnWritesBackReplacesTheRowAndKeepsItSelected() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Transaction* bank = f.transaction(checking, 5, "-30", "Bank line", {}, "Food:-10,Rent:-20");
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-30"));
    bank->setOfxDate(ListFixture::today().daysAgo_DL(5));
    bank->setOfxTitle(QStringLiteral("BANK"));
    bank->setOfxFitID(QStringLiteral("F1"));
    f.transaction(checking, 1, "-1", "Newer");
    f.save();
    // Confirms the starting state: without it, the later check that the flag is gone could pass on
    // a line that never had one.
    QVERIFY(bank->isNew());
    TransactionsTableController list(f.context());
    FakeEditor editor;
    list.setEditorPanel(&editor);
    list.showTransactionsForAccount(checking);
    QSignalSpy scrolled(&list, &TransactionsTableController::scrollToRowRequested);

    // The bank line is 5 days old and "Newer" 1 day, so the bank line starts at row 1. Moving its
    // date to today takes it to row 0, and the selection and the scroll request must follow it
    // there.
    select(list, {1});
    list.showEditPanel();
    QCOMPARE(list.indexOfEditedRow(), 1);
    editor.write = [](Transaction* t) {
        t->setDate(ListFixture::today());
        t->setAmount(test::dec("-35")); // the parts no longer add up
    };
    list.closeEditPanelWriteChanges(true);
    // Saving before the comparisons means that rows, selection and parts are checked in their
    // saved state.
    TransactionListServices::shared().save();
    QCOMPARE(titles(list), (QStringList{"Bank line", "Newer"}));
    QCOMPARE(selectedTitles(list), QStringList{"Bank line"});
    QCOMPARE(scrolled.last().first().toInt(), 0);
    QVERIFY(!bank->isFlagged()); // editing a new bank line marks it reviewed
    // The parts add up to -30 but the amount is now -35, so the missing -5 becomes a part without
    // a category. The parts keep their stored order here, while the category column below lists
    // the largest first.
    QCOMPARE(test::FixtureStore::notation(bank->splits()), QStringLiteral("Food:-10,Rent:-20,-:-5"));
    QCOMPARE(list.model()->data(list.model()->index(0, TransactionListModel::CategoryColumn)).toString(),
             QStringLiteral("Rent: -20.00\nFood: -10.00\nUncategorized: -5.00"));
    // The fake returns what it was last given, so a null transaction shows that the controller let
    // go of it on closing.
    QVERIFY(!list.editPanelIsOpen() && !editor.shown && editor.transaction() == nullptr);
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsTableController::selectingAnotherRowWritesTheEditBackAndKeepsTheClickedRow() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Transaction* edited = f.transaction(checking, 1, "-1", "Edited");
    f.transaction(checking, 2, "-1", "Clicked");
    f.save();
    TransactionsTableController list(f.context());
    FakeEditor editor;
    list.setEditorPanel(&editor);
    list.showTransactionsForAccount(checking);
    select(list, {0});
    list.showEditPanel();
    editor.write = [](Transaction* t) { t->setTitle(QStringLiteral("Edited!")); };
    // Selecting another row ends the edit like Return, not like Escape: the typed title is written
    // and saved. Replacing the edited row on the way must not pull the selection back from the row
    // just clicked.
    select(list, {1});
    QVERIFY(!list.editPanelIsOpen());
    QCOMPARE(edited->title(), QStringLiteral("Edited!"));
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(selectedTitles(list), QStringList{"Clicked"});
}

void tst_TransactionsTableController::deletingAsksWithTheTitleOrTheCount_data() {
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("left");

    // The title contains markup characters and must appear in the question exactly as entered. In
    // `answer`, 0 stands for the first button, Delete, and 1 for Cancel.
    QTest::newRow("one, by its title")
        << QStringList{"Rent & <b>Co</b>"} << 0
        << "Are you sure you want to delete the transaction \"Rent & <b>Co</b>\"?" << QStringList{"", "Gas"};
    QTest::newRow("untitled: an empty title")
        << QStringList{""} << 0 << "Are you sure you want to delete the transaction \"\"?"
        << QStringList{"Rent & <b>Co</b>", "Gas"};
    QTest::newRow("three: the count")
        << QStringList{"Rent & <b>Co</b>", "", "Gas"} << 0
        << "Are you sure you want to delete the selected 3 transactions?" << QStringList{};
    QTest::newRow("cancel changes nothing")
        << QStringList{"Gas"} << 1 << "Are you sure you want to delete the transaction \"Gas\"?"
        << QStringList{"Rent & <b>Co</b>", "", "Gas"};
}

void tst_TransactionsTableController::deletingAsksWithTheTitleOrTheCount() {
    QFETCH(QStringList, chosen);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, left);
    ListFixture f;
    Account* checking = f.account("Checking");
    f.transaction(checking, 0, "-1", "Rent & <b>Co</b>");
    f.transaction(checking, 1, "-1");
    f.transaction(checking, 2, "-1", "Gas");
    f.save();
    TransactionsTableController list(f.context());
    list.showTransactionsForAccount(checking);
    QList<int> rows;
    // Rows are found by title, which works because the three titles differ, the empty one
    // included. A title that is not in the list would give -1, so `chosen` must name existing
    // ones.
    for (const QString& title : chosen)
        rows.append(titles(list).indexOf(title));
    select(list, rows);
    f.answers = {answer};
    list.deleteSelectedTransactions();
    QCOMPARE(f.alerts.size(), 1);
    QCOMPARE(f.alerts.first().messageText, message);
    QCOMPARE(f.alerts.first().informativeText,
             QStringLiteral("A deleted transaction will be permanently removed from its account."));
    QCOMPARE(f.alerts.first().buttons, (QStringList{"Delete", "Cancel"}));
    QCOMPARE(titles(list), left);
    // Counting in the context as well shows that a deleted transaction is gone from the data and
    // not merely from the list.
    QCOMPARE(Transaction::countInContext(f.context()), left.size());
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsTableController::matching() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Account* savings = f.account("Savings");
    // Builds an imported line that has not been reviewed yet. The title doubles as the bank's
    // identifier, so lines with different titles stay distinct.
    const auto bankLine = [&](Account* account, const char* amount, const QString& title) {
        Transaction* t = f.transaction(account, 1, amount, title);
        t->setIsImported(true);
        t->setOfxAmount(test::dec(amount));
        t->setOfxTitle(title.toUpper());
        t->setOfxDate(ListFixture::today().daysAgo_DL(1));
        t->setOfxFitID(title);
        return t;
    };
    Transaction* pending = f.transaction(checking, 0, "-20", "Pending");
    Transaction* bank = bankLine(checking, "-21", "Bank");
    Transaction* otherPending = f.transaction(checking, 2, "-5", "Other pending");
    Transaction* elsewhere = bankLine(savings, "-20", "Elsewhere");
    f.save();
    TransactionsTableController list(f.context());
    list.showAllTransactions();
    // Looks the rows up afresh on each call, since a row number holds only until the list changes.
    const auto chooseRows = [&](const QList<Transaction*>& transactions) {
        QList<int> rows;
        for (const Transaction* t : transactions)
            rows.append(list.model()->rowOf(t));
        select(list, rows);
    };
    const auto lastMessage = [&] { return f.alerts.isEmpty() ? QString() : f.alerts.last().messageText; };

    // Each of the three refused choices breaks a different rule: one transaction instead of two,
    // two accounts, and two pending ones without an imported one. The amounts of `pending` and
    // `elsewhere` are equal, so the account alone is what stops that pair.
    chooseRows({pending});
    list.matchTransactions();
    QCOMPARE(lastMessage(), QStringLiteral("You must select two transactions to match together."));
    chooseRows({pending, elsewhere});
    list.matchTransactions();
    QCOMPARE(lastMessage(), QStringLiteral("You can only match two transactions within the same account"));
    chooseRows({pending, otherPending});
    list.matchTransactions();
    QCOMPARE(lastMessage(), QStringLiteral("You must select a pending and an imported transaction."));

    // Cancel at the confirmation, then Cancel at the amounts question: nothing changes.
    chooseRows({bank, pending});
    f.answers = {1};
    list.matchTransactions();
    // Answers are used in the order of the alerts: 0 accepts the confirmation, 1 cancels the
    // question about -20 against -21.
    f.answers = {0, 1};
    list.matchTransactions();
    QCOMPARE(lastMessage(), QStringLiteral("The amounts of the transactions being matched are different."));
    QCOMPARE(f.alerts.last().buttons, (QStringList{"Use Imported Amount", "Cancel", "Use Pending Amount"}));
    QVERIFY(!bank->isDeleted() && pending->isPending());

    // Use Imported Amount: the pending one takes the bank's amount and fields; the bank line goes.
    f.answers = {0, 0};
    // The rows are not chosen again: cancelling twice must have left the selection as it was.
    list.matchTransactions();
    QVERIFY(bank->isDeleted());
    QCOMPARE(pending->amount(), test::dec("-21"));
    QVERIFY(pending->isMatched() && !pending->isFlagged());
    QCOMPARE(titles(list), (QStringList{"Pending", "Elsewhere", "Other pending"}));
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsTableController::undoingAMatch() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Transaction* pending = f.transaction(checking, 0, "-20", "Pending");
    Transaction* bank = f.transaction(checking, 1, "-20", "Bank");
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-20"));
    bank->setOfxTitle(QStringLiteral("BANK"));
    bank->setOfxDate(ListFixture::today().daysAgo_DL(1));
    bank->setOfxFitID(QStringLiteral("F"));
    f.save();
    TransactionsTableController list(f.context());
    list.showTransactionsForAccount(checking);
    select(list, {0, 1});
    // No answer is queued for this match, and the title check below shows that it goes through all
    // the same.
    list.matchTransactions();
    QCOMPARE(titles(list), QStringList{"Pending"});

    f.answers = {1};
    list.undoMatch(pending);
    QCOMPARE(titles(list), QStringList{"Pending"});
    f.answers = {0};
    list.undoMatch(pending);
    QCOMPARE(f.alerts.last().messageText, QStringLiteral("Are you sure you want to undo this match?"));
    QCOMPARE(list.model()->rowCount(), 2);
    QVERIFY(pending->isPending());
    // The match removed the bank line, so the restored one is read from the list at row 1 and not
    // through `bank`. It comes back as new, ready to be reviewed or matched again.
    QVERIFY(list.model()->rowAt(1).isNew());
    QVERIFY(!f.context().hasChanges());
}

void tst_TransactionsTableController::flagCommandAndClick() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Transaction* user = f.transaction(checking, 0, "-1", "User");
    user->setIsFlagged(false);
    Transaction* bank = f.transaction(checking, 1, "-2", "Bank");
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-2"));
    bank->setOfxTitle(QStringLiteral("BANK"));
    bank->setOfxDate(ListFixture::today());
    bank->setOfxFitID(QStringLiteral("B"));
    f.save();
    TransactionsTableController list(f.context());
    list.showTransactionsForAccount(checking);
    // Asks again on each use, because the title depends on both the selection and the flag at that
    // moment.
    const auto title = [&] { return list.validateToggleTransactionFlagItem().title; };

    QCOMPARE(title(), QStringLiteral("Mark as Pending"));
    // With nothing selected the command still has a title but cannot be chosen.
    QVERIFY(!list.validateToggleTransactionFlagItem().enabled);
    select(list, {0});
    QCOMPARE(title(), QStringLiteral("Mark as Pending"));
    list.toggleTransactionFlag();
    QCOMPARE(title(), QStringLiteral("Mark as Not Pending"));
    select(list, {1});
    // The same flag is worded by origin: pending for a transaction entered by hand, new for an
    // imported one.
    QCOMPARE(title(), QStringLiteral("Mark as Not New"));

    // A click on a flag changes it without touching the selection, and saves.
    list.clickedFlagAtRow(1);
    QCOMPARE(title(), QStringLiteral("Mark as New"));
    // `user` was flagged by the command above, so this click clears it again. Row 1 stays selected
    // throughout, which shows that the click acts on the row it is given and not on the selection.
    list.clickedFlagAtRow(0);
    QVERIFY(!user->isFlagged());
    QCOMPARE(list.model()->data(list.model()->index(0, 0), TransactionListModel::FlagRole).toString(),
             QString());
    QCOMPARE(selectedTitles(list), QStringList{"Bank"});
    QVERIFY(!f.context().hasChanges());
}

// Runs the tests with a QCoreApplication, so no display is needed; the models and selections used
// here work without one. The moc output is included below because the test class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TransactionsTableController)
#include "tst_TransactionsTableController.moc"
