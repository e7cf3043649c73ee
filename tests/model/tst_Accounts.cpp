/*
 * Checks accounts against a real context: their order and indexes, names, validation, balances,
 * currency conversion and lookups. Each test builds its own FixtureStore, adds accounts and
 * transactions to it and compares what Account answers, partly on the object and partly through
 * static functions that take the context. The SeamGuard member is renewed around every test, so a
 * clock set in one test has to be set again in another. Amounts are compared as exact decimals,
 * which is why many expected values show where rounding takes place.
 */
#include "model/Account.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "support/AssertionCheck.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QTest>

using test::dec;

namespace {
// A line as the bank sent it: amount, title and day of the bank all present.
Transaction* fromBank(Transaction* transaction) {
    // Amount and day are copied from the transaction, so both must have their final values before
    // this call. The flag is left alone, and the pointer is returned so that calls can be chained.
    transaction->setOfxAmount(transaction->amount());
    transaction->setOfxTitle(QStringLiteral("BANK LINE"));
    transaction->setOfxDate(transaction->date());
    return transaction;
}
} // namespace

class tst_Accounts : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams;

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so each
    // row starts with a new guard.
    void init() { seams.emplace(); }
    void cleanup() { seams.reset(); }

    void typesHaveDisplayNamesAndTheValidatorKnowsOnlyTheKeys_data();
    void typesHaveDisplayNamesAndTheValidatorKnowsOnlyTheKeys();
    void newAccountsFollowTheLargestIndexWithDefaults();
    void defaultNameCountsFromTwoIgnoringCaseAndDiacritics_data();
    void defaultNameCountsFromTwoIgnoringCaseAndDiacritics();
    void sidebarOrderPutsClosedLastThenIndexSortKeyAndName();
    void movingRenumbersEveryIndexInTheNewOrder_data();
    void movingRenumbersEveryIndexInTheNewOrder();
    void positionsOutsideTheListAreInternalErrors();
    void aMissingSortKeyFailsTheIndexCheck();
    void balancesCountEveryTransactionExactly();
    void rangeTotals_data();
    void rangeTotals();
    void effectiveStartBalanceDate_data();
    void effectiveStartBalanceDate();
    void homeCurrencyTotalsConvertOncePerAccount();
    void overallBalanceBeforeEveryTransactionIsTheConvertedStartBalances();
    void aCurrencyWithoutRecordConvertsNothingAndWarns();
    void duplicateCloudIDsAnswerTheFirstStoredAccount();
    void scheduleListNamesPaymentsAndTransfers();
    void countsOfPendingAndNewTransactions();
};

void tst_Accounts::typesHaveDisplayNamesAndTheValidatorKnowsOnlyTheKeys_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("valid");
    QTest::newRow("checking") << "checking"
                              << "Checking" << true;
    QTest::newRow("savings") << "savings"
                             << "Savings" << true;
    QTest::newRow("credit card") << "credit_card"
                                 << "Credit Card" << true;
    QTest::newRow("cash") << "cash"
                          << "Cash" << true;
    QTest::newRow("other") << "other"
                           << "Other" << true;
    // "Checking" is the name shown to the user, not the stored key "checking", so saving it must
    // fail just like a missing type.
    QTest::newRow("display name") << "Checking" << QString() << false;
    QTest::newRow("missing") << QString() << QString() << false;
}

void tst_Accounts::typesHaveDisplayNamesAndTheValidatorKnowsOnlyTheKeys() {
    QFETCH(QString, type);
    QFETCH(QString, displayName);
    QFETCH(bool, valid);
    QCOMPARE(Account::displayNameForType(type), displayName);
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* account = f.account("Main");
    account->setType(type);
    Error error;
    // The type is checked on save, not in the setter: setType() takes the bad value and only
    // save() reports it.
    QCOMPARE(f.context->save(&error), valid);
    if (!valid) {
        QCOMPARE(error.domain, DucatelGeneralError);
        QCOMPARE(error.code, 1);
        QCOMPARE(error.localizedDescription, QString("Type is invalid"));
    }
}

void tst_Accounts::newAccountsFollowTheLargestIndexWithDefaults() {
    // The clock is set before the fixture exists because new accounts take their start-balance day
    // from it: the day before 2026-03-01 is 2026-02-28.
    seams->setNow(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC));
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* first = f.account("First");
    QCOMPARE(first->index(), 0);
    QCOMPARE(first->startBalanceDate(), test::day("2026-02-28"));
    QCOMPARE(first->currencyCode(), QString("USD"));
    QCOMPARE(first->sortKey().size(), 8);
    // The new index is the largest one plus 1, so the second account gets 1.
    QCOMPARE(f.account("Second")->index(), 1);

    // A closed account with a small index sorts last; the new account still goes after the open
    // ones, and indexes past 16 bits are not cut.
    first->setIndex(40000);
    // This account is moved to index 0 after its creation, so the largest index is 40000 again,
    // which does not fit a signed 16-bit number (at most 32767).
    Account* closed = f.account("Closed");
    closed->setIndex(0);
    closed->setIsClosed(true);
    Account* fresh = f.account("Fresh");
    QCOMPARE(fresh->index(), 40001);
    // The order is Second (1), First (40000), Fresh (40001) and then Closed, which comes last in
    // spite of its index 0. Fresh is therefore at position 2.
    QCOMPARE(Account::sortedAccountsInContext(*f.context).indexOf(fresh), 2);
}

void tst_Accounts::defaultNameCountsFromTwoIgnoringCaseAndDiacritics_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "New Account";
    QTest::newRow("base and 2") << QStringList{"New Account", "New Account 2"} << "New Account 3";
    QTest::newRow("other case and accents") << QStringList{"nEW aCCOUNT", "Néw Accöunt 2"} << "New Account 3";
    // The plain name is free, so it is used even though a numbered one exists.
    QTest::newRow("only 2") << QStringList{"New Account 2"} << "New Account";
    // The lowest free number wins, not the largest plus 1.
    QTest::newRow("gap") << QStringList{"New Account", "New Account 3"} << "New Account 2";
}

void tst_Accounts::defaultNameCountsFromTwoIgnoringCaseAndDiacritics() {
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    test::FixtureStore f(test::kLedgerCurrencies);
    for (const QString& name : taken)
        f.account("x")->setName(name);
    QCOMPARE(Account::nextAvailableDefaultName(*f.context), expected);
    // The percent sign must count as an ordinary character. Read as a wildcard, it would match
    // "New Account" or "New Account 2" in the rows that have them.
    QVERIFY(!Account::nameAlreadyTaken("New Account%", *f.context));
}

void tst_Accounts::sidebarOrderPutsClosedLastThenIndexSortKeyAndName() {
    test::FixtureStore f(test::kLedgerCurrencies);
    // Index 0 would put this account first if being closed did not weigh more than the index.
    Account* closed = f.account("Closed");
    closed->setIndex(0);
    closed->setIsClosed(true);
    Account* b = f.account("B");
    b->setIndex(3);
    b->setSortKey("bbbb");
    // B and A share index and sort key, so only the name is left to decide. B is created first, so
    // creation order would give the wrong result.
    Account* aSameKey = f.account("A");
    aSameKey->setIndex(3);
    aSameKey->setSortKey("bbbb");
    // Its name is the last of all, but the smaller sort key places it before A and B: the key is
    // compared before the name.
    Account* earlyKey = f.account("Z");
    earlyKey->setIndex(3);
    earlyKey->setSortKey("aaaa");
    Account* low = f.account("Low");
    low->setIndex(1);
    QCOMPARE(Account::sortedAccountsInContext(*f.context),
             (QList<Account*>{low, earlyKey, aSameKey, b, closed}));
    // realIndex() is the position in the sorted list, here the last of five, while the stored
    // index of this account is 0.
    QCOMPARE(closed->realIndex(), 4);
    QVERIFY(closed->isLastNode());
    QVERIFY(!low->isLastNode());
    // The argument is a position as well. No account has the stored index 1 except Low, which is
    // at position 0.
    QCOMPARE(Account::accountAtIndex(1, *f.context), earlyKey);
    QCOMPARE(Account::sortedInactiveAccountsInContext(*f.context), QList<Account*>{closed});
    QCOMPARE(Account::numberOfInactiveAccountsInContext(*f.context), 1);
    // first() is given no context and still has to answer with the first account of the fixture.
    QCOMPARE(Account::first(), low);
}

void tst_Accounts::movingRenumbersEveryIndexInTheNewOrder_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("third to the top") << 2 << 0 << "CABDE";
    // The target is the position after the move, so 4 is the end of a list of five.
    QTest::newRow("first to the end") << 0 << 4 << "BCDEA";
    // A move to the account's own position keeps the order but still renumbers 10 to 50 into 0 to
    // 4.
    QTest::newRow("own position") << 3 << 3 << "ABCDE";
}

void tst_Accounts::movingRenumbersEveryIndexInTheNewOrder() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    test::FixtureStore f(test::kLedgerCurrencies);
    QList<Account*> accounts;
    for (const char* name : {"A", "B", "C", "D", "E"}) {
        accounts.append(f.account(name));
        accounts.last()->setIndex(10 * accounts.size()); // gaps, renumbered by any move
    }
    // The accounts were created in ascending index order, so a position in this list is also the
    // position in the sidebar.
    accounts[from]->moveToIndex(to);
    QString names;
    const QList<Account*> sorted = Account::sortedAccountsInContext(*f.context);
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        names += sorted[i]->name();
        QCOMPARE(sorted[i]->index(), i);
    }
    QCOMPARE(names, order);
    f.save();
}

void tst_Accounts::positionsOutsideTheListAreInternalErrors() {
    // The fixture is built inside the lambda, so it belongs to the code that is expected to end.
    // With one account, 0 is the only valid position.
    QVERIFY(test::endsInAssertion(
        [] {
            test::FixtureStore f(test::kLedgerCurrencies);
            f.account("Only");
            Account::accountAtIndex(1, *f.context);
        },
        "Child not found. Requested child at index 1 for Node <Account>, but there are only 1 children."));
    // A move has the same limit: one account can only be moved to 0, not behind itself.
    QVERIFY(test::endsInAssertion(
        [] {
            test::FixtureStore f(test::kLedgerCurrencies);
            f.account("Only")->moveToIndex(1);
        },
        "index too big"));
    // A range with a start but no end is refused. An end alone, or neither bound, is allowed, as
    // the rows of rangeTotals show.
    QVERIFY(test::endsInAssertion(
        [] {
            test::FixtureStore f(test::kLedgerCurrencies);
            f.account("Only")->totalFromDate(test::day("2026-01-01"), std::nullopt);
        },
        ""));
}

void tst_Accounts::aMissingSortKeyFailsTheIndexCheck() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.account("Fine");
    QVERIFY(Account::allHaveValidIndexInContext(*f.context));
    // One account without a sort key is enough to make the check fail for the context, including
    // the account that is fine by itself.
    f.account("Broken")->setSortKey(QString());
    QVERIFY(!Account::allHaveValidIndexInContext(*f.context));
    // With two failing accounts the save error may carry the message itself or in its list of
    // detailed errors, so both places are searched. value(0) gives a default error when the list
    // is empty, so the lookup is valid in either case.
    Error error;
    QVERIFY(!f.context->save(&error));
    // Both accounts fail: the check is over the whole context.
    QVERIFY(error.localizedDescription.contains("Node Error: Index is Invalid") ||
            error.detailedErrors.value(0).localizedDescription == "Node Error: Index is Invalid");
}

void tst_Accounts::balancesCountEveryTransactionExactly() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* empty = f.account("Empty", "USD", "12.34");
    Account* account = f.account("Main", "USD", "100.00");
    account->setStartBalanceDate(test::day("2026-02-01"));
    f.transaction(account, test::day("2026-01-15"), "-0.10"); // before the start-balance day: still counted
    f.transaction(account, test::day("2026-02-10"), "-0.20");
    // An entry is pending while it is flagged and has no bank data. This one and the two before it
    // qualify; the next loses its flag, and the last one has bank data.
    Transaction* pending = f.transaction(account, test::day("2026-03-01"), "-50.05");
    Transaction* cleared = f.transaction(account, test::day("2026-03-02"), "7.00");
    cleared->setIsFlagged(false);
    Transaction* bankLine = fromBank(
        f.transaction(account, test::day("2026-03-03"), "3.00")); // flagged but from the bank: not pending
    f.save();
    QCOMPARE(empty->balance(), dec("12.34"));
    QCOMPARE(empty->reconciledBalance(), dec("12.34"));
    // 100.00 - 0.10 - 0.20 - 50.05 + 7.00 + 3.00 = 59.65. The reconciled balance leaves out the
    // pending -50.35 and so comes to 110.00.
    QCOMPARE(account->balance(), dec("59.65"));
    QCOMPARE(account->reconciledBalance(), dec("110.00")); // less the three pending entries
    // The day asked is included: 100.00 - 0.10 - 0.20 = 99.70. Before the first transaction the
    // start balance remains, although that day is earlier than the start-balance day.
    QCOMPARE(account->balanceOnDate(test::day("2026-02-10")), dec("99.70"));
    QCOMPARE(account->balanceOnDate(test::day("2025-12-31")), dec("100.00"));
    QCOMPARE(account->pendingTransactions().size(), 3);
    QVERIFY(account->pendingTransactions().contains(pending));
    // The newest transaction comes first.
    QCOMPARE(account->orderedTransactions().first(), bankLine);
    QCOMPARE(account->nameWithBalance().startsWith("Main ("), true);
}

void tst_Accounts::rangeTotals_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Decimal>("total");
    QTest::newRow("one day") << "2026-02-10"
                             << "2026-02-10" << dec("-0.20");
    QTest::newRow("both bounds included") << "2026-01-15"
                                          << "2026-02-10" << dec("-0.30");
    QTest::newRow("end only") << QString() << "2026-02-10" << dec("-0.30");
    // The start balance of 100.00 is not part of a range total: -0.10 - 0.20 + 5.00 = 4.70.
    QTest::newRow("neither") << QString() << QString() << dec("4.70");
    QTest::newRow("nothing in range") << "2026-04-01"
                                      << "2026-04-30" << dec("0");
}

void tst_Accounts::rangeTotals() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Decimal, total);
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* account = f.account("Main", "USD", "100.00");
    f.transaction(account, test::day("2026-01-15"), "-0.10");
    f.transaction(account, test::day("2026-02-10"), "-0.20");
    f.transaction(account, test::day("2026-03-02"), "5.00");
    Account* other = f.account("Other", "USD");
    // This falls on a day inside several of the ranges, so a total that forgot to filter by
    // account would be off by 1000.
    f.transaction(other, test::day("2026-02-10"), "-1000");
    // An empty table cell stands for a bound that is not given.
    const auto bound = [](const QString& text) -> std::optional<Date> {
        return text.isEmpty() ? std::nullopt : Date::fromDayString(text);
    };
    QCOMPARE(account->totalFromDate(bound(from), bound(to)), total);
    QCOMPARE(f.account("Empty")->totalFromDate(bound(from), bound(to)), dec("0"));
}

void tst_Accounts::effectiveStartBalanceDate_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("earliest");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no transaction") << "2026-01-10" << QString() << "2026-01-10";
    // The 9th is already the day before the first transaction, so it stays. This is the boundary
    // to the next row.
    QTest::newRow("start before") << "2026-01-09"
                                  << "2026-01-10"
                                  << "2026-01-09";
    // The start balance must lie before the first transaction. When both fall on the 10th, the
    // effective day moves back to the 9th; a later or missing start day gives the same result.
    QTest::newRow("same day") << "2026-01-10"
                              << "2026-01-10"
                              << "2026-01-09";
    QTest::newRow("start after") << "2026-02-01"
                                 << "2026-01-10"
                                 << "2026-01-09";
    QTest::newRow("no start day") << QString() << "2026-01-10"
                                  << "2026-01-09";
}

void tst_Accounts::effectiveStartBalanceDate() {
    QFETCH(QString, start);
    QFETCH(QString, earliest);
    QFETCH(QString, expected);
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* account = f.account("Main");
    account->setStartBalanceDate(Date::fromDayString(start));
    // The second, later transaction makes sure that the earliest one decides and not the latest.
    if (!earliest.isEmpty()) {
        f.transaction(account, test::day(earliest.toLatin1().constData()), "1");
        f.transaction(account, test::day("2026-03-01"), "1");
    }
    QCOMPARE(account->effectiveStartBalanceDate(), Date::fromDayString(expected));
}

void tst_Accounts::homeCurrencyTotalsConvertOncePerAccount() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home", "USD", "10.005");
    Account* francs = f.account("Francs", "CHF", "100.00");
    Account* euros = f.account("Euros", "EUR", "0");
    for (int i = 0; i < 3; ++i)
        f.transaction(francs, test::day("2026-01-05"), "1.00");
    f.transaction(home, test::day("2026-01-05"), "0.01");
    f.transaction(euros, test::day("2026-01-06"), "-0.90");
    f.save();
    QVERIFY(francs->isForeign());
    QVERIFY(!home->isForeign());
    QVERIFY(francs->hasDifferentCurrencyThanAccount(euros));
    QVERIFY(!home->hasDifferentCurrencyThanAccount(f.account("Twin", "USD")));
    // 100 CHF once: 33.30; 10.005 USD unchanged.
    QCOMPARE(Account::totalStartingBalanceInContext(*f.context), dec("43.305"));
    // All of the account's money is converted in one step: 100.00 CHF gives 33.30, so 103.00 CHF
    // is 34.299, rounded to 34.30.
    QCOMPARE(francs->balanceInHomeCurrency(), dec("34.30"));
    // 3.00 CHF converted once gives 1.00, not three times 0.33; -0.90 EUR is -0.333 -> -0.33.
    const Date from = test::day("2026-01-01");
    const Date to = test::day("2026-01-31");
    // The total is split by currency: home holds the 0.01 USD, foreign holds 1.00 - 0.33 = 0.67,
    // and the two add up to 0.68.
    QCOMPARE(Account::totalHomeCurrencyFromDate(from, to, *f.context), dec("0.01"));
    QCOMPARE(Account::totalForeignCurrencyFromDate(from, to, *f.context), dec("0.67"));
    QCOMPARE(Account::totalFromDate(from, to, *f.context), dec("0.68"));
    // 10.015 for Home, 34.30 for Francs and -0.33 for Euros make 43.985. The third decimal
    // survives because home-currency amounts are not rounded.
    QCOMPARE(Account::overallBalanceInContext(*f.context), dec("43.985"));
}

void tst_Accounts::overallBalanceBeforeEveryTransactionIsTheConvertedStartBalances() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* francs = f.account("Francs", "CHF", "100.00");
    francs->setStartBalanceDate(test::day("2026-06-01")); // later than the day asked: counts in full
    Account* closed = f.account("Closed", "USD", "5");
    closed->setIsClosed(true);
    f.transaction(francs, test::day("2026-01-05"), "30.00");
    f.transaction(closed, test::day("2026-01-06"), "1.00");
    f.save();
    // 100.00 CHF is 33.30, plus 5 from the closed account, which still counts: 38.30.
    QCOMPARE(Account::overallBalanceOnDate(test::day("2026-01-01"), *f.context), dec("38.30"));
    // The 30.00 CHF of that day are included: 130.00 CHF gives 43.29, plus 5. The last check adds
    // the 1.00 of the following day.
    QCOMPARE(Account::overallBalanceOnDate(test::day("2026-01-05"), *f.context), dec("48.29"));
    QCOMPARE(Account::overallBalanceInContext(*f.context), dec("49.29"));
}

void tst_Accounts::aCurrencyWithoutRecordConvertsNothingAndWarns() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* lost = f.account("Lost", "XXX", "7.00");
    f.transaction(lost, test::day("2026-01-05"), "1.00");
    f.save();
    // ignoreMessage() also demands the message: the test fails if the warning does not come. Each
    // call covers one warning, so the overall balance below is expected to warn twice.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XXX\".*"));
    // Without a rate the amount is passed on unchanged, 7.00 + 1.00, rather than dropped or set to
    // zero.
    QCOMPARE(lost->balanceInHomeCurrency(), dec("8.00"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XXX\".*"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*\"XXX\".*"));
    QCOMPARE(Account::overallBalanceInContext(*f.context), dec("8.00"));
}

void tst_Accounts::duplicateCloudIDsAnswerTheFirstStoredAccount() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* first = f.account("First");
    // Saving before the second account exists makes this one the first stored, which is the one
    // the lookup must return.
    f.save();
    Account* second = f.account("Second");
    second->setValueForKey("cloudID", first->cloudID());
    // An unknown ID gives a null pointer, which a caller has to check.
    QVERIFY(Account::withCloudID("none", *f.context) == nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("got more than one account, unexpected"));
    QCOMPARE(Account::withCloudID(first->cloudID(), *f.context), first);
}

void tst_Accounts::scheduleListNamesPaymentsAndTransfers() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* account = f.account("Main");
    Account* other = f.account("Other");
    QCOMPARE(account->displayableScheduleList(), QString(""));
    QVERIFY(!account->hasScheduledItems());
    ScheduledItem* rent = ScheduledItem::insertInContext(*f.context);
    rent->setTitle("Rent");
    rent->setAccount(account);
    // A transfer belongs to both of its accounts. Main is only the target here, yet it lists the
    // item as well.
    ScheduledItem* saving = ScheduledItem::insertInContext(*f.context);
    saving->setTitle("Saving");
    saving->setAccount(other);
    saving->setToAccount(account);
    QVERIFY(account->hasScheduledItems());
    // Every entry ends with a newline, the last one too. Only an item with a target account gets
    // the "(Transfer)" suffix.
    QCOMPARE(account->displayableScheduleList(),
             QString::fromUtf8("  \u2022  Rent\n  \u2022  Saving (Transfer)\n"));
    QCOMPARE(other->displayableScheduleList(), QString::fromUtf8("  \u2022  Saving (Transfer)\n"));
}

void tst_Accounts::countsOfPendingAndNewTransactions() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* account = f.account("Main");
    // The four transactions cover each combination of flag and bank data. Flagged without bank
    // data is pending, flagged with bank data is new, and the two without the flag are neither.
    f.transaction(account, test::day("2026-01-01"), "1");
    fromBank(f.transaction(account, test::day("2026-01-02"), "1"));
    f.transaction(account, test::day("2026-01-03"), "1")->setIsFlagged(false);
    fromBank(f.transaction(account, test::day("2026-01-04"), "1"))->setIsFlagged(false);
    QCOMPARE(account->numberOfPendingTransactions(), 1);
    QCOMPARE(account->numberOfNewTransactions(), 1);
    QCOMPARE(account->dateOfEarliestTransaction(), test::day("2026-01-01"));
    // The latest bank day comes from the 4th although that line is no longer flagged. The earliest
    // day above looks at all transactions, with or without bank data.
    QCOMPARE(account->dateOfLatestOFXTransaction(), test::day("2026-01-04"));
    QCOMPARE(f.account("Empty")->dateOfLatestOFXTransaction(), std::nullopt);
    f.save();
}

QTEST_GUILESS_MAIN(tst_Accounts)
#include "tst_Accounts.moc"
