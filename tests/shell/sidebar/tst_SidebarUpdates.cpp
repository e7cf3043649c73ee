// The sidebar brought up to date from change sets: after every kind of change, the balances, the All
// Accounts total and every row equal those of a full recompute, and only a change that cannot be followed
// (pending unsaved changes, a very large change set) is summed again in full.
#include "SidebarFixture.h"

#include "platform/data/ChangeFeed.h"
#include "shell/sidebar/AccountSums.h"
#include "shell/sidebar/BudgetBadgeCounter.h"

#include <QAbstractItemModelTester>

using Kind = SidebarNode::Kind;

namespace {
enum class Step {
    InsertPayment,
    EditAmount,
    EditTitle,
    MoveToOtherAccount,
    MoveAndChangeAmount,
    DeleteTransaction,
    DeleteTwoInOneAccount,
    SwapAccountsOfTwo,
    Transfer,
    StartBalance,
    RateChange,
    HomeCurrency,
    DeleteAccount,
    NewAccountWithTransactions,
    UndoDeletion,
    CloseAccount,
    MoveFromOnlyAccountWithTransactions,
};

// Checking (USD), Savings (EUR), Card (GBP), Empty (USD, no transactions) with a few payments each.
struct Store {
    SidebarFixture fixture;
    Account* checking;
    Account* savings;
    Account* card;
    Account* empty;
    QList<Transaction*> payments;

    Store() {
        checking = fixture.account(QStringLiteral("Checking"), "USD", "100.10");
        savings = fixture.account(QStringLiteral("Savings"), "EUR", "50", "savings");
        card = fixture.account(QStringLiteral("Card"), "GBP", "0.01", "credit_card");
        empty = fixture.account(QStringLiteral("Empty"), "USD", "5");
        payments = {fixture.pay(checking, "-20.05"), fixture.pay(checking, "1000.01"),
                    fixture.pay(savings, "-10.33"),  fixture.pay(savings, "3.3"),
                    fixture.pay(card, "-250.57"),    fixture.pay(card, "0.01")};
        fixture.save();
    }

    void apply(Step step) {
        ObjectContext& context = fixture.context();
        switch (step) {
        case Step::InsertPayment:
            fixture.pay(checking, "-12.34");
            break;
        case Step::EditAmount:
            payments[0]->setAmount(test::dec("-99.99"));
            break;
        case Step::EditTitle:
            payments[0]->setTitle(QStringLiteral("Groceries"));
            break;
        case Step::MoveToOtherAccount:
            payments[1]->moveTo(empty);
            break;
        case Step::MoveAndChangeAmount:
            payments[2]->moveTo(card);
            payments[2]->setAmount(test::dec("-0.07"));
            break;
        case Step::DeleteTransaction:
            context.deleteObject(payments.takeAt(3));
            break;
        case Step::DeleteTwoInOneAccount:
            context.deleteObject(payments.takeAt(4));
            context.deleteObject(payments.takeAt(4));
            break;
        case Step::SwapAccountsOfTwo: // each account loses one and gains one: the counts stay
            payments[0]->moveTo(savings);
            payments[2]->moveTo(checking);
            break;
        case Step::Transfer:
            payments.append(fixture.pay(checking, "-40"));
            payments.append(fixture.pay(savings, "20"));
            break;
        case Step::StartBalance:
            checking->setStartBalance(test::dec("-3.33"));
            break;
        case Step::RateChange:
            for (Currency* currency : Currency::allInContext(context))
                if (currency->code() == QLatin1String("EUR"))
                    currency->setRate(test::dec("0.25"));
            break;
        case Step::HomeCurrency:
            Global::sharedInstanceInContext(context)->setHomeCurrencyCode(QStringLiteral("GBP"));
            break;
        case Step::DeleteAccount:
            payments.removeIf([this](Transaction* payment) { return payment->account() == card; });
            context.deleteObject(card);
            card = nullptr;
            break;
        case Step::NewAccountWithTransactions: {
            Account* added = fixture.account(QStringLiteral("Added"), "EUR", "1");
            payments.append(fixture.pay(added, "-1.5"));
            payments.append(fixture.pay(added, "2.25"));
            break;
        }
        case Step::UndoDeletion:
            context.undo();
            break;
        case Step::CloseAccount:
            savings->setIsClosed(true);
            break;
        case Step::MoveFromOnlyAccountWithTransactions:
            for (Transaction* payment : payments)
                if (payment->account() != checking)
                    payment->moveTo(checking);
            break;
        }
    }
};

// Both models show the same rows with the same figures.
void compareContent(const SidebarContent& updated, const SidebarContent& full) {
    QCOMPARE(updated.groups.size(), full.groups.size());
    for (qsizetype group = 0; group < full.groups.size(); ++group) {
        QCOMPARE(updated.groups[group].header.title, full.groups[group].header.title);
        const QList<SidebarNode>& left = updated.groups[group].children;
        const QList<SidebarNode>& right = full.groups[group].children;
        QCOMPARE(left.size(), right.size());
        for (qsizetype row = 0; row < right.size(); ++row) {
            QCOMPARE(left[row].title, right[row].title);
            QCOMPARE(left[row].balance, right[row].balance);
            QCOMPARE(left[row].balanceText, right[row].balanceText);
            QVERIFY(left[row] == right[row]);
        }
    }
}
} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class tst_SidebarUpdates : public QObject {
    Q_OBJECT
private slots:
    void updatesEqualAFullRecompute_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::newRow("a new payment") << QList<Step>{Step::InsertPayment};
        QTest::newRow("an amount changed") << QList<Step>{Step::EditAmount};
        QTest::newRow("a title changed: nothing summed") << QList<Step>{Step::EditTitle};
        QTest::newRow("moved to an account without transactions") << QList<Step>{Step::MoveToOtherAccount};
        QTest::newRow("moved and changed at once") << QList<Step>{Step::MoveAndChangeAmount};
        QTest::newRow("deleted") << QList<Step>{Step::DeleteTransaction};
        QTest::newRow("an account's last two deleted") << QList<Step>{Step::DeleteTwoInOneAccount};
        QTest::newRow("two swap accounts: the counts stay") << QList<Step>{Step::SwapAccountsOfTwo};
        QTest::newRow("a transfer's two sides") << QList<Step>{Step::Transfer};
        QTest::newRow("a start balance") << QList<Step>{Step::StartBalance};
        QTest::newRow("an exchange rate") << QList<Step>{Step::RateChange};
        QTest::newRow("the home currency") << QList<Step>{Step::HomeCurrency};
        QTest::newRow("an account deleted with its transactions") << QList<Step>{Step::DeleteAccount};
        QTest::newRow("a new account with transactions") << QList<Step>{Step::NewAccountWithTransactions};
        QTest::newRow("a deletion undone") << QList<Step>{Step::DeleteTransaction, Step::UndoDeletion};
        QTest::newRow("an account closed") << QList<Step>{Step::CloseAccount};
        QTest::newRow("every transaction moved into one account")
            << QList<Step>{Step::MoveFromOnlyAccountWithTransactions};
        QTest::newRow("one after another") << QList<Step>{
            Step::InsertPayment,      Step::EditAmount,        Step::Transfer,
            Step::MoveToOtherAccount, Step::DeleteTransaction, Step::RateChange,
            Step::SwapAccountsOfTwo,  Step::HomeCurrency,      Step::NewAccountWithTransactions,
            Step::DeleteAccount,      Step::StartBalance,      Step::UndoDeletion};
    }
    void updatesEqualAFullRecompute() {
        QFETCH(QList<Step>, steps);
        Store store;
        SidebarModel& model = store.fixture.model();
        model.setShowsInactiveAccounts(true);
        AccountSums sums;
        sums.recomputeAll(store.fixture.context());
        ChangeSet told;
        const auto connection = QObject::connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                                                 [&told](const ChangeSet& changes) { told.unite(changes); });
        for (const Step step : steps) {
            store.apply(step);
            store.fixture.save();
            QVERIFY(!told.isEmpty());
            QVERIFY2(sums.update(store.fixture.context(), told), "summed only what the change touched");
            model.update(told);
            told = ChangeSet();

            AccountSums recomputed;
            recomputed.recomputeAll(store.fixture.context());
            QCOMPARE(sums.all(), recomputed.all());
            SidebarContent::Options options;
            options.showInactiveAccounts = true;
            compareContent(model.content(),
                           SidebarContent::build(store.fixture.context(), options, recomputed));
            const QModelIndex all = model.indexOf(Kind::AllAccounts);
            QCOMPARE(model.nodeAt(all)->balance, Account::overallBalanceInContext(store.fixture.context()));
            for (const Account* account : Account::sortedAccountsInContext(store.fixture.context()))
                QCOMPARE(model.nodeAt(model.indexOf(Kind::Account, account->objectID()))->balance,
                         account->balance());
            // The figure the account screen shows, also for a closed account without a row.
            model.setShowsInactiveAccounts(false);
            for (const Account* account : Account::allInContext(store.fixture.context()))
                QCOMPARE(model.accountBalance(account->objectID()), std::optional(account->balance()));
            model.setShowsInactiveAccounts(true);
        }
        QObject::disconnect(connection);
    }

    // Every balance summed again off the main thread, while changes go on being saved and taken in: once
    // the sums arrive, brought up to date with those changes, the rows equal a full recompute.
    void backgroundReloadTakesInWhatChangedMeanwhile() {
        Store store;
        SidebarModel& model = store.fixture.model();
        ChangeSet told;
        const auto connection = QObject::connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                                                 [&told](const ChangeSet& changes) { told.unite(changes); });
        model.reloadInBackground();
        model.budgetBadgeCounter().waitForDone(); // the read is done before these changes
        for (const Step step : {Step::EditAmount, Step::DeleteTransaction, Step::MoveToOtherAccount}) {
            store.apply(step);
            store.fixture.save();
            model.update(std::exchange(told, ChangeSet()));
        }
        QObject::disconnect(connection);
        // Wrong figures of a stale read would show once it arrives.
        model.budgetBadgeCounter().waitForDone();
        QCoreApplication::processEvents();
        AccountSums recomputed;
        recomputed.recomputeAll(store.fixture.context());
        compareContent(model.content(), SidebarContent::build(store.fixture.context(), {}, recomputed));

        // A synchronous reload makes an awaited background one needless: its late figures are dropped.
        model.reloadInBackground();
        store.fixture.context().deleteObject(store.payments.takeFirst());
        store.fixture.save();
        model.reload();
        model.budgetBadgeCounter().waitForDone();
        QCoreApplication::processEvents();
        recomputed.recomputeAll(store.fixture.context());
        compareContent(model.content(), SidebarContent::build(store.fixture.context(), {}, recomputed));
    }

    // On a large store the first build shows the rows at once with blank balances (and no overall
    // balance), and the sums read off the main thread arrive brought up to date with a change saved
    // meanwhile.
    void aLargeStoreShowsItsRowsFirstAndItsBalancesOnceSummed() {
        Store store;
        SidebarModel::setStoreSummedInBackgroundForTesting(0);
        SidebarModel model(store.fixture.context());
        SidebarModel::setStoreSummedInBackgroundForTesting(std::nullopt);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex all = model.indexOf(Kind::AllAccounts);
        QVERIFY(all.isValid());
        QVERIFY(model.data(all, SidebarModel::BalanceTextRole).toString().isEmpty());
        QCOMPARE(model.overallBalance(), std::nullopt);
        const Account* first = Account::sortedAccountsInContext(store.fixture.context()).first();
        QCOMPARE(model.accountBalance(first->objectID()), std::nullopt);
        QVERIFY(model.indexOf(Kind::Account, first->objectID()).isValid());
        // The window asks for the budgets' count as it opens: the one on its way with the sums serves.
        BudgetBadgeCounter& counter = model.budgetBadgeCounter();
        const quint64 asked = counter.lastStarted();
        model.recomputeBudgetBadgeCounts();
        QCOMPARE(counter.lastStarted(), asked);

        ChangeSet told;
        const auto connection = QObject::connect(&ChangeFeed::shared(), &ChangeFeed::changes,
                                                 [&told](const ChangeSet& changes) { told.unite(changes); });
        store.apply(Step::EditAmount);
        store.fixture.save();
        QObject::disconnect(connection);
        model.update(told);
        QVERIFY(model.data(all, SidebarModel::BalanceTextRole).toString().isEmpty());
        // After a change the budgets are counted again.
        model.recomputeBudgetBadgeCounts();
        QCOMPARE(counter.lastStarted(), asked + 1);

        QTRY_VERIFY(model.overallBalance().has_value());
        QCOMPARE(*model.overallBalance(), Account::overallBalanceInContext(store.fixture.context()));
        QCOMPARE(model.accountBalance(first->objectID()), std::optional(first->balance()));
        AccountSums recomputed;
        recomputed.recomputeAll(store.fixture.context());
        compareContent(model.content(), SidebarContent::build(store.fixture.context(), {}, recomputed));
    }

    // The start sums the balances ahead while the window is built: the model made meanwhile shows its rows
    // at once with blank balances, and takes the sums when its owner asks, at its first update or once
    // the event loop runs; it sums again itself when a save came between or changes are unsaved, so its
    // rows always equal a full recompute of what the context holds. The sums come in parts (the accounts
    // dealt out in turn), and the account without transactions has none.
    void sumsMadeAheadAreTakenOnlyWhileTheyStand_data() {
        QTest::addColumn<QString>("between"); // "nothing", "a save", "unsaved changes"
        QTest::addColumn<QString>("takenBy"); // "the owner", "an update", "the event loop"
        QTest::newRow("nothing") << "nothing"
                                 << "the owner";
        QTest::newRow("a save") << "a save"
                                << "the owner";
        QTest::newRow("unsaved changes") << "unsaved changes"
                                         << "the owner";
        QTest::newRow("taken by an update") << "nothing"
                                            << "an update";
        QTest::newRow("taken once the event loop runs") << "nothing"
                                                        << "the event loop";
    }
    void sumsMadeAheadAreTakenOnlyWhileTheyStand() {
        QFETCH(QString, between);
        QFETCH(QString, takenBy);
        Store store;
        ObjectContext& context = store.fixture.context();
        SidebarModel::sumAhead(context);
        QTest::qWait(100); // the sums are read before what comes between
        if (between != QLatin1String("nothing")) {
            store.apply(Step::EditAmount);
            if (between == QLatin1String("a save"))
                store.fixture.save();
        }
        SidebarModel model(context);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(!model.overallBalance().has_value());
        QVERIFY(model.indexOf(SidebarNode::Kind::Account, store.checking->objectID()).isValid());
        if (takenBy == QLatin1String("the owner"))
            model.takeSumsAhead();
        else if (takenBy == QLatin1String("an update"))
            model.update(ChangeSet());
        QTRY_VERIFY(model.overallBalance().has_value());
        QCOMPARE(*model.overallBalance(), Account::overallBalanceInContext(context));
        AccountSums recomputed;
        recomputed.recomputeAll(context);
        compareContent(model.content(), SidebarContent::build(context, {}, recomputed));
    }

    // Figures read while changes were pending may be taken back unseen (a rollback before the save), so
    // the next update sums everything again; so does a change set larger than a full recompute costs.
    void untrustedFiguresAndLargeChangesAreSummedInFull() {
        Store store;
        ObjectContext& context = store.fixture.context();
        AccountSums sums;
        store.payments[0]->setAmount(test::dec("-1"));
        sums.recomputeAll(context); // sees the unsaved amount
        context.rollback();
        QVERIFY(!sums.update(context, ChangeSet()));
        AccountSums recomputed;
        recomputed.recomputeAll(context);
        QCOMPARE(sums.all(), recomputed.all());
        QVERIFY(sums.update(context, ChangeSet()));

        ChangeSet large;
        for (int row = 1; row <= AccountSums::kLargeChange + 1; ++row)
            large.deleted.insert(
                ObjectID(store.checking->objectID().storeIdentifier(), "Transaction", 100000 + row));
        QVERIFY(!sums.update(context, large));
        QCOMPARE(sums.all(), recomputed.all());
    }
};

QTEST_MAIN(tst_SidebarUpdates)
#include "tst_SidebarUpdates.moc"
