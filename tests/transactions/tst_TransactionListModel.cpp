#include "transactions/ListFixture.h"
#include "transactions/TransactionListModel.h"

#include "model/CategoryDL.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

#include <sqlite3.h>

namespace {
// The listed transactions' titles, top to bottom.
QStringList titles(const TransactionListModel& model) {
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(model.rowAt(row).title());
    return result;
}

QHash<ObjectID, QSet<QString>> updatedKeys(const QList<Transaction*>& transactions,
                                           const QSet<QString>& keys) {
    QHash<ObjectID, QSet<QString>> result;
    for (const Transaction* t : transactions)
        result.insert(t->objectID(), keys);
    return result;
}
// The model lists exactly these transactions, in the default order.
void expectInDefaultOrder(QList<Transaction*> transactions, const TransactionListModel& model) {
    std::sort(transactions.begin(), transactions.end(), [](const Transaction* a, const Transaction* b) {
        return TransactionOrder::precedesInDefaultOrder({a->date(), a->sortKey(), a->rowID()},
                                                        {b->date(), b->sortKey(), b->rowID()});
    });
    QCOMPARE(model.rowCount(), int(transactions.size()));
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.rowAt(row).rowID, transactions[row]->rowID());
}
} // namespace

class tst_TransactionListModel : public QObject {
    Q_OBJECT
private slots:
    void listsNewestFirstWithRunningBalancesOfTheStore();
    void rowTexts_data();
    void rowTexts();
    void changesMoveInsertAndRemoveExactlyTheirRows();
    void givenSetAndAllAccounts();
    void categoryAndAccountChangesRefreshWhatRowsShow();
    void rowsBeyondTheFirstPageShowTheirOwnValues();
    void tiedAndAbsentSortKeysGiveTheBalancesOfTheStore();
    void rowsComeInTheDefaultOrderWhereSortKeysShareLongBeginnings();
    void olderRowsArriveWhenAskedForInOrderWithExactBalances_data();
    void olderRowsArriveWhenAskedForInOrderWithExactBalances();
    void rowsReadInRunsOfDaysComeInTheDefaultOrder();
};

// Two transactions of one day: the later-created is listed above, and the lower one's balance leaves the
// upper one out; every balance is the one the store sums for that transaction.
void tst_TransactionListModel::listsNewestFirstWithRunningBalancesOfTheStore() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("100"));
    Transaction* morning = f.transaction(checking, 2, "-10", "Morning", "09:00:00.000 aaaaaaaa");
    Transaction* evening = f.transaction(checking, 2, "-20", "Evening", "18:00:00.000 bbbbbbbb");
    Transaction* today = f.transaction(checking, 0, "5", "Today", "08:00:00.000 cccccccc");
    f.transaction(f.account("Other"), 0, "1000", "Elsewhere");
    f.save();

    TransactionListModel model(f.context());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showAccount(checking);
    QCOMPARE(titles(model), (QStringList{"Today", "Evening", "Morning"}));
    for (Transaction* t : {morning, evening, today}) {
        const TransactionListRow& row = model.rowAt(model.rowOf(t));
        QCOMPARE(row.runningBalance, t->runningBalance());
    }
    QCOMPARE(model.rowAt(2).runningBalance, test::dec("90"));
    QCOMPARE(model.rowAt(1).runningBalance, test::dec("70"));
    QCOMPARE(model.data(model.index(0, TransactionListModel::BalanceColumn)).toString(),
             QStringLiteral("$75.00"));
    QCOMPARE(model.data(model.index(1, TransactionListModel::AmountColumn)).toString(),
             QStringLiteral("-$20.00"));
}

void tst_TransactionListModel::rowTexts_data() {
    QTest::addColumn<int>("daysAgo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("categoryBased");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("partCount");

    QTest::newRow("yesterday, one category with emoji") << 1 << "Bakery"
                                                        << "Food:-12"
                                                        << "Yesterday"
                                                        << "Bakery" << false << "Food 🍞" << 1;
    QTest::newRow("today, uncategorised shows no category") << 0 << "Shop"
                                                            << ""
                                                            << "Today"
                                                            << "Shop" << false << "" << 1;
    QTest::newRow("tomorrow") << -1 << "Rent"
                              << ""
                              << "Tomorrow"
                              << "Rent" << false << "" << 1;
    QTest::newRow("two days ago is a date") << 2 << "Gas"
                                            << ""
                                            << "Mar 13, 2024"
                                            << "Gas" << false << "" << 1;
    QTest::newRow("untitled: the category names the row") << 3 << ""
                                                          << "Food:-12"
                                                          << "Mar 12, 2024"
                                                          << "Food" << true << "Food 🍞" << 1;
    QTest::newRow("untitled uncategorised") << 3 << ""
                                            << ""
                                            << "Mar 12, 2024"
                                            << "Uncategorized" << true << "" << 1;
    QTest::newRow("split: categorised by amount ascending, then uncategorised")
        << 4 << ""
        << "Food:-10,-:-25,Rent:-30"
        << "Mar 11, 2024"
        << "Food, Uncategorized and Rent" << true << "Rent: -30.00\nFood 🍞: -10.00\nUncategorized: -25.00"
        << 3;
}

void tst_TransactionListModel::rowTexts() {
    QFETCH(int, daysAgo);
    QFETCH(QString, title);
    QFETCH(QString, parts);
    QFETCH(QString, date);
    QFETCH(QString, description);
    QFETCH(bool, categoryBased);
    QFETCH(QString, category);
    QFETCH(int, partCount);

    ListFixture f;
    f.category("Food")->setEmoji(QStringLiteral("🍞"));
    Account* checking = f.account("Checking");
    Decimal total;
    for (const PlainSplit& part : f.parts(parts))
        total += part.amount();
    f.transaction(checking, daysAgo, parts.isEmpty() ? "-5" : total.toStdString().c_str(),
                  title.isEmpty() ? QString() : title, {}, parts);
    f.save();

    TransactionListModel model(f.context());
    model.showAccount(checking);
    QCOMPARE(model.rowCount(), 1);
    const auto value = [&](int column, int role = Qt::DisplayRole) {
        return model.data(model.index(0, column), role);
    };
    QCOMPARE(value(TransactionListModel::DateColumn).toString(), date);
    QCOMPARE(value(TransactionListModel::DescriptionColumn).toString(), description);
    QCOMPARE(value(TransactionListModel::DescriptionColumn, TransactionListModel::TitleIsCategoryBasedRole)
                 .toBool(),
             categoryBased);
    QCOMPARE(value(TransactionListModel::CategoryColumn).toString(), category);
    QCOMPARE(value(0, TransactionListModel::PartCountRole).toInt(), partCount);
}

// Each change set moves, inserts or removes only the rows it names, and leaves the list in the order a
// fresh read gives; a row that moves to another account leaves an account list.
void tst_TransactionListModel::changesMoveInsertAndRemoveExactlyTheirRows() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("10"));
    Account* savings = f.account("Savings");
    Transaction* a = f.transaction(checking, 5, "-1", "A", "10:00:00.000 a");
    Transaction* b = f.transaction(checking, 4, "-2", "B", "10:00:00.000 b");
    Transaction* c = f.transaction(checking, 3, "-3", "C", "10:00:00.000 c");
    Transaction* d = f.transaction(checking, 2, "-4", "D", "10:00:00.000 d");
    f.save();

    TransactionListModel model(f.context());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showAccount(checking);
    QCOMPARE(titles(model), (QStringList{"D", "C", "B", "A"}));
    const QPersistentModelIndex untouched = model.index(model.rowOf(c), 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    const auto expectFreshOrder = [&] {
        TransactionListModel fresh(f.context());
        fresh.showAccount(checking);
        QCOMPARE(titles(model), titles(fresh));
        for (int row = 0; row < fresh.rowCount(); ++row)
            QCOMPARE(model.rowAt(row).runningBalance, fresh.rowAt(row).runningBalance);
    };

    // A moves from the bottom to the top; B moves one place down past nothing (stays).
    a->setDate(ListFixture::today());
    b->setTitle(QStringLiteral("B2"));
    f.save();
    QHash<ObjectID, QSet<QString>> both = updatedKeys({a}, {"date"});
    both.insert(updatedKeys({b}, {"title"}));
    model.applyChanges({}, both, {});
    QCOMPARE(titles(model), (QStringList{"A", "D", "C", "B2"}));
    expectFreshOrder();

    // D moves down between C and B2.
    d->setDate(ListFixture::today().daysAgo_DL(4));
    d->setSortKey(QStringLiteral("11:00:00.000 d"));
    f.save();
    model.applyChanges({}, updatedKeys({d}, {"date", "sortKey"}), {});
    QCOMPARE(titles(model), (QStringList{"A", "C", "D", "B2"}));
    expectFreshOrder();

    // An insert lands at its place; another account's insert is not listed; a delete leaves.
    Transaction* e = f.transaction(checking, 3, "-5", "E", "12:00:00.000 e");
    Transaction* foreign = f.transaction(savings, 0, "-6", "F");
    const ObjectID gone = b->objectID();
    f.context().deleteObject(b);
    f.save();
    model.applyChanges({e->objectID(), foreign->objectID()}, {}, {gone});
    QCOMPARE(titles(model), (QStringList{"A", "E", "C", "D"}));
    expectFreshOrder();

    // Moved to another account: it leaves this list.
    c->setAccount(savings);
    f.save();
    model.applyChanges({}, updatedKeys({c}, {"account"}), {});
    QCOMPARE(titles(model), (QStringList{"A", "E", "D"}));
    expectFreshOrder();

    QCOMPARE(resets.size(), 0);
    QVERIFY(!untouched.isValid()); // C's row left with it; the others kept their indexes
}

void tst_TransactionListModel::givenSetAndAllAccounts() {
    ListFixture f;
    Account* checking = f.account("Checking");
    Account* euros = f.account("Euros", "EUR");
    Transaction* mine = f.transaction(checking, 1, "-1", "Mine");
    Transaction* theirs = f.transaction(euros, 0, "-2", "Theirs");
    Transaction* other = f.transaction(checking, 2, "-3", "Other");
    f.save();

    TransactionListModel model(f.context());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showSet({mine, theirs});
    QCOMPARE(titles(model), (QStringList{"Theirs", "Mine"}));
    QCOMPARE(model.data(model.index(0, TransactionListModel::AmountColumn)).toString(),
             QStringLiteral("-€2.00"));
    QVERIFY(model.data(model.index(0, TransactionListModel::BalanceColumn)).toString().isEmpty());
    other->setTitle(QStringLiteral("Changed"));
    f.save();
    model.applyChanges({}, updatedKeys({other}, {"title"}), {});
    QCOMPARE(titles(model), (QStringList{"Theirs", "Mine"})); // not part of the set

    model.showAll();
    QCOMPARE(titles(model), (QStringList{"Theirs", "Mine", "Changed"}));
    QCOMPARE(model.transactionAt(1), mine);
}

void tst_TransactionListModel::categoryAndAccountChangesRefreshWhatRowsShow() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("0"));
    f.transaction(checking, 1, "-10", "Split", {}, "Food:-4,Rent:-6");
    f.transaction(checking, 2, "-1", "Plain", {}, "Food:-1");
    f.save();
    TransactionListModel model(f.context());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.showAccount(checking);

    CategoryDL* food = f.category("Food");
    food->setName(QStringLiteral("Groceries"));
    checking->setStartBalance(test::dec("100"));
    checking->setCurrencyCode(QStringLiteral("EUR"));
    f.save();
    model.applyChanges(
        {}, {{food->objectID(), {"name"}}, {checking->objectID(), {"startBalance", "currencyCode"}}}, {});
    QCOMPARE(model.data(model.index(0, TransactionListModel::CategoryColumn)).toString(),
             QStringLiteral("Rent: -6.00\nGroceries: -4.00"));
    QCOMPARE(model.data(model.index(1, TransactionListModel::CategoryColumn)).toString(),
             QStringLiteral("Groceries"));
    QCOMPARE(model.rowAt(0).runningBalance, test::dec("89"));
    QCOMPARE(model.data(model.index(0, TransactionListModel::AmountColumn)).toString(),
             QStringLiteral("-€10.00"));
}

// A row's texts are read with its page when first shown; rows far down a long list, and a row changed
// before its page was ever read, show their own values.
void tst_TransactionListModel::rowsBeyondTheFirstPageShowTheirOwnValues() {
    ListFixture f;
    Account* checking = f.account("Checking");
    QList<Transaction*> all;
    for (int i = 0; i < 700; ++i)
        all.append(f.transaction(checking, i, QByteArray::number(-i - 1).constData(),
                                 QStringLiteral("T%1").arg(i), {},
                                 i % 7 == 0 ? QStringLiteral("Food:-0.5,Rent:%1").arg(-i - 0.5) : QString()));
    f.save();
    TransactionListModel model(f.context());
    model.showAccount(checking);
    model.finishLoading();
    all[650]->setTitle(QStringLiteral("Changed"));
    f.save();
    model.applyChanges({}, updatedKeys({all[650]}, {"title"}), {});
    for (const int row : {699, 0, 300, 650, 651}) {
        const QString expected = row == 650 ? QStringLiteral("Changed") : QStringLiteral("T%1").arg(row);
        QCOMPARE(model.data(model.index(row, TransactionListModel::DescriptionColumn)).toString(), expected);
        QCOMPARE(model.data(model.index(row, 0), TransactionListModel::PartCountRole).toInt(),
                 row % 7 == 0 ? 2 : 1);
        QCOMPARE(model.rowAt(row).runningBalance, all[row]->runningBalance());
    }
}

// Rows of one day that tie in sortKey, or have none, leave each other out of their balances, as the store's
// sum does; so they do after a change moves a row into their day.
void tst_TransactionListModel::tiedAndAbsentSortKeysGiveTheBalancesOfTheStore() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("1000"));
    QList<Transaction*> all{f.transaction(checking, 3, "-1", "Tie A", "10:00:00.000 same0000"),
                            f.transaction(checking, 3, "-2", "Tie B", "10:00:00.000 same0000"),
                            f.transaction(checking, 3, "-4", "No key A"),
                            f.transaction(checking, 3, "-8", "No key B"),
                            f.transaction(checking, 3, "-16", "Later", "11:00:00.000 later000"),
                            f.transaction(checking, 2, "32", "Next day", "09:00:00.000 next0000"),
                            f.transaction(checking, 1, "-64", "Moving", "10:00:00.000 same0000")};
    all[2]->setSortKey(QString());
    all[3]->setSortKey(QString());
    f.save();
    TransactionListModel model(f.context());
    model.showAccount(checking);
    const auto compareWithTheStore = [&] {
        QCOMPARE(model.rowCount(), int(all.size()));
        for (Transaction* t : all)
            QCOMPARE(model.rowAt(model.rowOf(t)).runningBalance, t->runningBalance());
    };
    compareWithTheStore();
    // Its tie and the rows without a key are left out; the next day counts them all.
    QCOMPARE(model.rowAt(model.rowOf(all[0])).runningBalance, test::dec("999"));
    QCOMPARE(model.rowAt(model.rowOf(all[5])).runningBalance, test::dec("1001"));
    all[6]->setDate(all[0]->date());
    f.save();
    model.applyChanges({}, updatedKeys({all[6]}, {"date"}), {});
    compareWithTheStore();
}

// Sort keys of one day that agree in their first characters, tie, are absent or empty, in accounts that
// interleave: every list shows them exactly in the default order, newest first.
void tst_TransactionListModel::rowsComeInTheDefaultOrderWhereSortKeysShareLongBeginnings() {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("0"));
    Account* savings = f.account("Savings", "USD", test::dec("0"));
    const QStringList keys{QStringLiteral("10:00:00.000 b"),
                           QStringLiteral("10:00:00.000 a"),
                           QStringLiteral("10:00:00.000 ab"),
                           QStringLiteral("10:00:00.001"),
                           QStringLiteral("10:00"),
                           QString(),
                           QStringLiteral(""),
                           QStringLiteral("10:00:00.000 b")};
    QList<Transaction*> all;
    for (int i = 0; i < 96; ++i)
        all.append(f.transaction(i % 2 ? checking : savings, i % 3, "-1", QStringLiteral("T%1").arg(i),
                                 keys[(i * 5) % keys.size()]));
    f.save();
    TransactionListModel model(f.context());
    model.showAll();
    expectInDefaultOrder(all, model);
    model.showAccount(checking);
    expectInDefaultOrder(checking->transactions(), model);
}

// A long list shows every transaction of its newest days at once and reads nothing more until its older
// rows are asked for. At every moment the rows shown are a beginning of the whole list in the default
// order with the balances of the store; a change saved before the older rows are asked for, or after
// their read took its snapshot, to a row shown or not yet shown, is in its place once everything
// arrived, whether they are read off the main thread or at once; and the selected row stays selected.
void tst_TransactionListModel::olderRowsArriveWhenAskedForInOrderWithExactBalances_data() {
    QTest::addColumn<bool>("allAccounts");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("read");
    for (const bool all : {false, true})
        for (const char* change : {"none", "older title", "older to newest", "newest to older", "new older",
                                   "older deleted", "older amount"})
            for (const char* read :
                 {"asked for after the change", "asked for while the change waits to be saved",
                  "read before the change, taken after", "taken at once after the change"}) {
                const QByteArray name =
                    QByteArray(all ? "all accounts, " : "account, ") + change + ", " + read;
                QTest::newRow(name.constData())
                    << all << QString::fromLatin1(change) << QString::fromLatin1(read);
            }
}

void tst_TransactionListModel::olderRowsArriveWhenAskedForInOrderWithExactBalances() {
    QFETCH(bool, allAccounts);
    QFETCH(QString, change);
    QFETCH(QString, read);
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("1000"));
    Account* savings = f.account("Savings", "USD", test::dec("50"));
    QList<Transaction*> made;
    // Several rows a day, some tied in their sort key and some without one.
    for (int i = 0; i < 90; ++i) {
        const QString key = i % 5 == 0   ? QString()
                            : i % 5 == 1 ? QStringLiteral("10:00:00.000 same0000")
                                         : QStringLiteral("%1:00:00.000 k%2").arg(10 + i % 12).arg(i);
        Transaction* t =
            f.transaction(i % 4 == 3 ? savings : checking, i / 3, QByteArray::number(-(i + 1)),
                          QStringLiteral("T%1").arg(i), key.isNull() ? QStringLiteral("x") : key);
        if (key.isNull())
            t->setSortKey(QString());
        made.append(t);
    }
    f.save();
    TransactionListModel::setRowsReadAtOnceForTesting(7);
    // The older rows are sorted in two halves at once, as a long list's are.
    TransactionListModel::setRowsSortedOnOneThreadForTesting(8);
    std::atomic<int> readsBegun = 0;
    TransactionListModel::setBeforeReadingOlderRowsForTesting([&readsBegun] { ++readsBegun; });
    const auto restore = qScopeGuard([] {
        TransactionListModel::setRowsReadAtOnceForTesting(std::nullopt);
        TransactionListModel::setRowsSortedOnOneThreadForTesting(std::nullopt);
        TransactionListModel::setBeforeReadingOlderRowsForTesting({});
    });

    TransactionListModel model(f.context());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy finished(&model, &TransactionListModel::loadingFinished);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    allAccounts ? model.showAll() : model.showAccount(checking);
    resets.clear();
    const int shownAtFirst = model.rowCount();
    // Left alone, the list reads nothing more.
    QTest::qWait(50);
    QVERIFY(!model.isWhole());
    QCOMPARE(model.rowCount(), shownAtFirst);
    QCOMPARE(readsBegun.load(), 0);
    QCOMPARE(finished.size(), 0);

    const auto expected = [&] {
        QList<Transaction*> listed;
        for (Transaction* t :
             f.context().fetch<Transaction>(FetchRequest::forEntity(QStringLiteral("Transaction"))))
            if (allAccounts || t->account() == checking)
                listed.append(t);
        std::sort(listed.begin(), listed.end(), [](const Transaction* a, const Transaction* b) {
            return TransactionOrder::precedesInDefaultOrder({a->date(), a->sortKey(), a->rowID()},
                                                            {b->date(), b->sortKey(), b->rowID()});
        });
        return listed;
    };
    // The rows shown begin the whole list and hold every row of their days.
    const auto checkShown = [&] {
        const QList<Transaction*> whole = expected();
        const int shown = model.rowCount();
        QVERIFY(shown > 0 && shown <= whole.size());
        for (int row = 0; row < shown; ++row) {
            QCOMPARE(model.rowAt(row).rowID, whole[row]->rowID());
            QCOMPARE(model.rowAt(row).title(), whole[row]->title());
            if (!allAccounts)
                QCOMPARE(model.rowAt(row).runningBalance, whole[row]->runningBalance());
        }
        if (shown < whole.size())
            QVERIFY(whole[shown]->date() < whole[shown - 1]->date());
    };
    checkShown();
    QVERIFY(model.rowCount() < int(expected().size()));
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const qint64 selected = model.rowAt(1).rowID;

    // Rows near the end of the list (the oldest), and the first shown of the checking account.
    Transaction* older = made[4];
    Transaction* newest = nullptr;
    for (Transaction* t : expected())
        if (t->account() == checking && t->rowID() != selected) {
            newest = t;
            break;
        }
    QHash<ObjectID, QSet<QString>> updated;
    QSet<ObjectID> inserted;
    QSet<ObjectID> deleted;
    if (change == QLatin1String("older title")) {
        older->setTitle(QStringLiteral("Renamed"));
        updated = updatedKeys({older}, {"title"});
    } else if (change == QLatin1String("older to newest")) {
        older->setDate(ListFixture::today().daysLater_DL(1));
        updated = updatedKeys({older}, {"date"});
    } else if (change == QLatin1String("newest to older")) {
        newest->setDate(ListFixture::today().daysAgo_DL(40));
        updated = updatedKeys({newest}, {"date"});
    } else if (change == QLatin1String("new older")) {
        inserted.insert(f.transaction(checking, 20, "-500", QStringLiteral("Late entry"))->objectID());
    } else if (change == QLatin1String("older deleted")) {
        deleted.insert(older->objectID());
        f.context().deleteObject(older);
    } else if (change == QLatin1String("older amount")) {
        older->setAmount(test::dec("-700"));
        updated = updatedKeys({older}, {"amount"});
    }
    const auto tellTheChange = [&] {
        // A save that found the store busy is made again a moment later: the list is told at once.
        if (read != QLatin1String("asked for while the change waits to be saved"))
            f.save();
        model.applyChanges(inserted, updated, deleted);
        checkShown();
    };
    if (read == QLatin1String("read before the change, taken after")) {
        model.readOlderRows();
        // Events are held back meanwhile: the read has its rows before the change is saved, and they are
        // taken in only after it was told.
        QDeadlineTimer deadline(5000);
        while (readsBegun.load() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        QCOMPARE(readsBegun.load(), 1);
        QThread::msleep(100);
        tellTheChange();
        QVERIFY(finished.wait(5000));
    } else if (read.startsWith(QLatin1String("asked for"))) {
        tellTheChange();
        QCOMPARE(finished.size(), 0);
        model.readOlderRows();
        model.readOlderRows(); // asked again while on their way: read once
        QVERIFY(finished.wait(5000));
        QCOMPARE(readsBegun.load(), 1);
    } else {
        tellTheChange();
        model.finishLoading();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(readsBegun.load(), 0);
    }
    QCOMPARE(finished.size(), 1);
    QVERIFY(model.isWhole());
    checkShown();
    f.save();
    QCOMPARE(model.rowCount(), int(expected().size()));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(model.rowAt(selection.selectedRows().first().row()).rowID, selected);
}

// Each account's rows written day by day from its oldest (as an import of each writes them) are read
// from the account-and-day index as one run of days for each account: the whole list, read at once or
// its newest days first, is in the default order, ties of a day and sort keys among them. A row of the
// newest days whose account is not in the store (a damaged file), which that index cannot find by
// account, is listed all the same.
void tst_TransactionListModel::rowsReadInRunsOfDaysComeInTheDefaultOrder() {
    for (const std::optional<int> readAtOnce : {std::optional<int>(), std::optional<int>(9)})
        for (const bool oneLostItsAccount : {false, true}) {
            ListFixture f;
            QList<Account*> accounts{f.account("Checking"), f.account("Savings"), f.account("Cards"),
                                     f.account("Cash"), f.account("Loan")};
            for (int a = 0; a < accounts.size(); ++a)
                for (int i = 0; i < 40; ++i) {
                    const QString key =
                        i % 4 == 0 ? QStringLiteral("x")
                                   : QStringLiteral("%1:00:00.000 k%2").arg(10 + (i * 7 + a) % 12).arg(i % 3);
                    Transaction* t = f.transaction(accounts[a], 60 - (i * 3 + a) / 2, "-1",
                                                   QStringLiteral("%1 %2").arg(a).arg(i), key);
                    if (i % 4 == 0)
                        t->setSortKey(QString());
                }
            f.save();
            if (oneLostItsAccount) {
                const qint64 newest = f.context()
                                          .fetchValues(FetchRequest::forEntity(QStringLiteral("Transaction")),
                                                       {QStringLiteral("date")})
                                          .constLast()
                                          .rowID;
                sqlite3* db = nullptr;
                QCOMPARE(sqlite3_open_v2(f.context().store().path().toUtf8().constData(), &db,
                                         SQLITE_OPEN_READWRITE, nullptr),
                         SQLITE_OK);
                sqlite3_stmt* lose = nullptr;
                sqlite3_prepare_v2(db, "UPDATE \"Transaction\" SET account = ?1 WHERE _pk = ?2", -1, &lose,
                                   nullptr);
                sqlite3_bind_int64(lose, 1, 9999);
                sqlite3_bind_int64(lose, 2, newest);
                const int stepped = sqlite3_step(lose);
                sqlite3_finalize(lose);
                sqlite3_close(db);
                QCOMPARE(stepped, SQLITE_DONE);
            }
            TransactionListModel::setRowsReadAtOnceForTesting(readAtOnce);
            const auto restore =
                qScopeGuard([] { TransactionListModel::setRowsReadAtOnceForTesting(std::nullopt); });

            TransactionListModel model(f.context());
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            QSignalSpy finished(&model, &TransactionListModel::loadingFinished);
            model.showAll();
            model.readOlderRows();
            if (!model.isWhole())
                QVERIFY(finished.wait(5000));
            expectInDefaultOrder(
                f.context().fetch<Transaction>(FetchRequest::forEntity(QStringLiteral("Transaction"))),
                model);
        }
}

QTEST_GUILESS_MAIN(tst_TransactionListModel)
#include "tst_TransactionListModel.moc"
