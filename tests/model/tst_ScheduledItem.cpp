/*
 * Checks the life of a scheduled item: storing its repeat rules, skipping and paying it,
 * validating and repairing it, and grouping and reminding by due date. Each test starts with a new
 * store, creates items in it and calls the item's methods directly. Several tests save at the end,
 * because saving validates the items as well. Due dates and rules depend on each other throughout:
 * a rule restricts the dates allowed, and an item without rules takes its pattern from the current
 * due date.
 */
#include "PlanningStore.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

namespace {
using test::day;

// Flattens an optional error into its codes: none gives an empty list, a single error its own
// code, and a combined error the codes of its parts in their order. The code of the combined error
// itself is left out.
QList<int> codesOf(const std::optional<Error>& error) {
    if (!error)
        return {};
    if (!error->isMultiple())
        return {error->code};
    QList<int> codes;
    for (const Error& single : error->detailedErrors)
        codes << single.code;
    return codes;
}

// Looks up by account, so the two sides of a transfer can be told apart by asking once for each
// account.
QList<Transaction*> transactionsOf(ObjectContext& context, Account* account) {
    return Transaction::findByPredicate(Key("account") == account, context);
}
} // namespace

// The guard is declared before the store, so that even without cleanup the members are destroyed
// in the right order, the store first.
class TestScheduledItem : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams;
    std::unique_ptr<PlanningStore> store;

private slots:
    // The store is built on the guard, so the guard has to exist first.
    void init() {
        seams.emplace();
        store = std::make_unique<PlanningStore>(*seams);
    }
    // The reverse of init: the store goes while the guard it was given still exists.
    void cleanup() {
        store.reset();
        seams.reset();
    }

    void rulesRoundTripThroughTheStore() {
        // 17 March 2024 is a Sunday, which is weekday 1 here, so the due date fits the first rule
        // and the item passes validation on saving.
        ScheduledItem* weekly = store->scheduledItem("Gym", "-20", day("2024-03-17"), store->dollars);
        test::FixtureStore::repeat(weekly, "Week", 2);
        weekly->setRules(QList<RepeatRule>{DIWeek(1), DIWeek(4)});
        ScheduledItem* plain = store->scheduledItem("Rent", "-900", day("2024-03-31"), store->dollars);
        test::FixtureStore::repeat(plain, "Month", 1);
        Error error;
        QVERIFY2(store->context->save(&error), qPrintable(error.localizedDescription));

        // A second context has to read the items from the store, whereas the first could answer
        // with the objects still in memory.
        std::unique_ptr<ObjectContext> fresh = store->store->newContext();
        ScheduledItem* readWeekly = ScheduledItem::findByID(weekly, *fresh);
        QCOMPARE(readWeekly->rules(),
                 std::optional<QList<RepeatRule>>(QList<RepeatRule>{DIWeek(1), DIWeek(4)}));
        // The weekday has to survive as a number under its key in the stored map, not only as an
        // equal rule object.
        QCOMPARE(readWeekly->repeatRules().first().toMap().value("DIWeekWeekday").toLongLong(), 1);
        ScheduledItem* readPlain = ScheduledItem::findByID(plain, *fresh);
        // Missing rules come back as missing and not as an empty list. That is the state in which
        // the pattern follows the due date.
        QVERIFY(!readPlain->rules().has_value());
        QCOMPARE(readPlain->repeatInterval(), std::optional<qint64>(1));
    }

    // The repeat interval of a one-off item is absent, not zero, and validation accepts that.
    void newOneOffItemHasNoRepeatFieldsAndValidates() {
        ScheduledItem* item = store->scheduledItem("Car tax", "-300", day("2024-06-01"), store->dollars);
        QVERIFY(!item->repeatInterval().has_value());
        QVERIFY(!item->repeats());
        Error error;
        QVERIFY2(store->context->save(&error), qPrintable(error.localizedDescription));
    }

    // Skipping moves the due date by one interval and uses up one of the remaining occurrences.
    // With three left, 15 March becomes 15 April and two remain; with one left, or without any
    // repeat, the item is deleted.
    void skipAdvancesOrEnds_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("endsAfter"); // 0: absent
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("nextDue");
        QTest::addColumn<int>("endsAfterAfter");
        QTest::newRow("one-off") << "" << 0 << true << "" << 0;
        QTest::newRow("last occurrence") << "Month" << 1 << true << "" << 0;
        QTest::newRow("three left") << "Month" << 3 << false << "2024-04-15" << 2;
        QTest::newRow("without end") << "Month" << 0 << false << "2024-04-15" << 0;
        QTest::newRow("weekly") << "Week" << 0 << false << "2024-03-22" << 0;
    }
    void skipAdvancesOrEnds() {
        QFETCH(QString, type);
        QFETCH(int, endsAfter);
        QFETCH(bool, deleted);
        QFETCH(QString, nextDue);
        QFETCH(int, endsAfterAfter);
        ScheduledItem* item = store->scheduledItem("Phone", "-30", day("2024-03-15"), store->dollars);
        // The item starts as already reminded, so that the last check can show that moving to a
        // new date clears the flag.
        item->setReminderDays(2);
        item->setHasReminded(true);
        if (!type.isEmpty())
            test::FixtureStore::repeat(item, type, 1,
                                       endsAfter > 0 ? std::optional<qint64>(endsAfter) : std::nullopt);
        item->skip();
        QCOMPARE(item->isDeleted(), deleted);
        QCOMPARE(ScheduledItem::countInContext(*store->context), deleted ? 0 : 1);
        // The remaining checks concern the next occurrence, which a deleted item does not have.
        if (deleted)
            return;
        QCOMPARE(item->nextDueDate().toDayString(), nextDue);
        // The table writes an absent limit as 0, so absent is mapped to 0 before the comparison.
        QCOMPARE(item->endsAfter().value_or(0), qint64{endsAfterAfter});
        QVERIFY(!item->hasReminded());
    }

    // Without rules the day is taken from the current due date, and the original day is not
    // remembered. 30 January goes to 28 February, as there is no 30th. That is the last day of its
    // month, and so the next date is 31 March and not the 30th.
    void skipLetsTheDefaultRuleFollowTheDueDate() {
        ScheduledItem* item = store->scheduledItem("Rent", "-900", day("2023-01-30"), store->dollars);
        test::FixtureStore::repeat(item, "Month", 1);
        item->skip();
        QCOMPARE(item->nextDueDate(), day("2023-02-28"));
        item->skip();
        QCOMPARE(item->nextDueDate(), day("2023-03-31"));
    }

    void skipEndsAnItemWithNoFurtherOccurrence() {
        // An interval longer than the search reaches: the walk stops instead of running on.
        ScheduledItem* item = store->scheduledItem("Centenary", "-1", day("2024-03-15"), store->dollars);
        // 5000 months are more than 416 years. Finding no date is handled like using up the last
        // occurrence: the item is deleted.
        test::FixtureStore::repeat(item, "Month", 5000);
        item->skip();
        QVERIFY(item->isDeleted());
    }

    void adjustMovesToTheFirstMatchingDay() {
        ScheduledItem* item =
            store->scheduledItem("Paper", "-5", day("2024-03-15"), store->dollars); // a Friday
        test::FixtureStore::repeat(item, "Week", 1);
        // Weekday 2 is Monday, so the Friday due date has to move three days, from the 15th to the
        // 18th.
        item->setRules(QList<RepeatRule>{DIWeek(2)});
        QVERIFY(item->adjustNextDueDate());
        QCOMPARE(item->nextDueDate(), day("2024-03-18"));

        ScheduledItem* oneOff = store->scheduledItem("Once", "-5", day("2024-03-15"), store->dollars);
        // True means that the due date is acceptable, not that it moved: a one-off item has no
        // pattern to miss and keeps its date.
        QVERIFY(oneOff->adjustNextDueDate());
        QCOMPARE(oneOff->nextDueDate(), day("2024-03-15"));

        // A pattern from elsewhere that matches no day: the date stays, nothing runs without bound.
        ScheduledItem* damaged = store->scheduledItem("Damaged", "-5", day("2024-03-15"), store->dollars);
        test::FixtureStore::repeat(damaged, "Month", 1);
        DIMonth zero;
        zero.setCount(0);
        damaged->setRules(QList<RepeatRule>{zero});
        QVERIFY(!damaged->adjustNextDueDate());
        QCOMPARE(damaged->nextDueDate(), day("2024-03-15"));
    }

    // Paying returns an error or nothing, so a negated result means success. Both sides are
    // checked for title, category and date, while amount and notes differ between them.
    void payingATransferRecordsBothSidesAcrossCurrencies() {
        CategoryDL* category = CategoryDL::insertInContext(*store->context);
        category->setName("Savings");
        ScheduledItem* item = store->scheduledItem("To savings", "-100", day("2024-03-15"), store->dollars);
        item->setToAccount(store->euros);
        // Paying replaces the item's notes with those given for the payment, so this text must be
        // gone afterwards.
        item->setNotes("old notes");
        test::FixtureStore::repeat(item, "Month", 1);

        QVERIFY(!item->payWithDate(day("2024-03-16"), dec("-100.00"), category, "March", std::nullopt));

        const QList<Transaction*> sent = transactionsOf(*store->context, store->dollars);
        const QList<Transaction*> received = transactionsOf(*store->context, store->euros);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(received.size(), 1);
        QCOMPARE(sent.first()->amount(), dec("-100"));
        // The receiving side has the opposite sign and is converted: -100 dollars leave, 50 euros
        // arrive.
        QCOMPARE(received.first()->amount(), dec("50"));
        for (Transaction* transaction : {sent.first(), received.first()}) {
            QCOMPARE(transaction->title(), QStringLiteral("To savings"));
            QCOMPARE(transaction->category(), category);
            QCOMPARE(transaction->date(), day("2024-03-16"));
        }
        QCOMPARE(sent.first()->notes(), QStringLiteral("March"));
        // The payment's notes belong to the sending side only.
        QVERIFY(received.first()->notes().isNull());
        QCOMPARE(item->notes(), QStringLiteral("March"));
        // The next date is counted from the due date of 15 March and not from the day of payment,
        // the 16th, so a late payment does not shift the schedule.
        QCOMPARE(item->nextDueDate(), day("2024-04-15"));
        Error error;
        QVERIFY2(store->context->save(&error), qPrintable(error.localizedDescription));
    }

    // With the same currency on both sides the amount only changes its sign, from -40 to 40. The
    // check number is passed on to the receiving transaction.
    void payingInTheSameCurrencyMovesTheAmountAsIs() {
        Account* cash = store->account("Wallet", "USD", "0", "cash");
        ScheduledItem* item = store->scheduledItem("Withdrawal", "-40", day("2024-03-15"), store->dollars);
        item->setToAccount(cash);
        QVERIFY(!item->payWithDate(day("2024-03-15"), dec("-40"), nullptr, QString(), 17));
        const QList<Transaction*> received = transactionsOf(*store->context, cash);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first()->amount(), dec("40"));
        QCOMPARE(received.first()->checkNumber(), std::optional<qint64>(17));
        QVERIFY(!received.first()->isFlagged()); // a cash account's transaction is cleared at once
        // The sending account is not a cash account, so its transaction stays flagged, unlike the
        // one in the wallet.
        QVERIFY(transactionsOf(*store->context, store->dollars).first()->isFlagged());
        QVERIFY(item->isDeleted()); // a one-off item ends once paid
    }

    // The amount cannot be converted, so paying must fail before it changes anything: no
    // transaction on either side, no new due date and no new notes. A sending side recorded alone
    // would leave the transfer half done.
    void payingIntoACurrencyWithoutRecordChangesNothing() {
        Account* odd = store->account("Odd", "XTS");
        ScheduledItem* item = store->scheduledItem("To odd", "-10", day("2024-03-15"), store->dollars);
        item->setToAccount(odd);
        // The item repeats so that a due date moved by mistake would show; a one-off item would be
        // deleted instead.
        test::FixtureStore::repeat(item, "Month", 1);
        const std::optional<Error> error =
            item->payWithDate(day("2024-03-15"), dec("-10"), nullptr, "n", std::nullopt);
        QVERIFY(error.has_value());
        QCOMPARE(Transaction::countInContext(*store->context), 0);
        QCOMPARE(item->nextDueDate(), day("2024-03-15"));
        QVERIFY(item->notes().isNull());
    }

    void payingAnItemWithoutAccountRecordsNothing() {
        ScheduledItem* item = store->scheduledItem("Orphan", "-10", day("2024-03-15"), store->dollars);
        item->setAccount(nullptr);
        QVERIFY(
            item->payWithDate(day("2024-03-15"), dec("-10"), nullptr, QString(), std::nullopt).has_value());
        QCOMPARE(Transaction::countInContext(*store->context), 0);
        // A one-off item ends once paid, so its survival shows that the failed payment did not
        // count as one.
        QVERIFY(!item->isDeleted());
    }

    // The rules are tested in the order 104, 103, 105, 106, 107 and the newest finding is put
    // first, as the last row shows. The expected message belongs to the first code in the list.
    void validationReportsEveryBrokenRule_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<int>>("codes"); // newest first
        QTest::addColumn<QString>("firstMessage");
        QTest::newRow("reminded without reminder")
            << "reminded" << QList<int>{104} << "hasReminded should be NO when reminder is not set.";
        QTest::newRow("url and instructions")
            << "url" << QList<int>{103} << "URL and instruction cannot both be set.";
        QTest::newRow("positive transfer") << "transfer" << QList<int>{107} << "Transfer amount invalid";
        QTest::newRow("url, instructions and positive transfer")
            << "url,transfer" << QList<int>{107, 103} << "Transfer amount invalid";
        QTest::newRow("no interval") << "nointerval" << QList<int>{105}
                                     << "Repeat setting is invalid. (12FB2)";
        // Two faults in the repeat settings give one error 105 and not two, and its message is
        // that of the wrong rule class, not that of the missing interval.
        QTest::newRow("wrong class without interval")
            << "wrongclass,nointerval" << QList<int>{105} << "Repeat setting is invalid. (12FB3)";
        QTest::newRow("due date off the pattern")
            << "offpattern" << QList<int>{106} << "Next due date invalid.";
        QTest::newRow("ends after 0")
            << "endsafter0" << QList<int>{105} << "Repeat setting is invalid. (12FB7)";
        // An unknown type also makes the due date invalid, so this single fault is reported twice,
        // under two codes.
        QTest::newRow("unknown type") << "unknowntype" << QList<int>{106, 105} << "Next due date invalid.";
        QTest::newRow("all five") << "reminded,url,wrongclass,offpattern,transfer"
                                  << QList<int>{107, 106, 105, 103, 104} << "Transfer amount invalid";
    }
    void validationReportsEveryBrokenRule() {
        QFETCH(QString, damage);
        QFETCH(QList<int>, codes);
        QFETCH(QString, firstMessage);
        // The undamaged item is valid: a weekly payment with no rules of its own. The damages are
        // applied on top and can be combined, separated by commas.
        ScheduledItem* item =
            store->scheduledItem("Item", "-10", day("2024-03-18"), store->dollars); // a Monday
        test::FixtureStore::repeat(item, "Week", 1);
        const QStringList damages = damage.split(',');
        if (damages.contains("reminded"))
            item->setHasReminded(true);
        if (damages.contains("url")) {
            item->setPaymentURL("example.com/pay");
            item->setPaymentInstructions("by post");
        }
        // A transfer takes its amount out of the item's account and must be negative, so 10 breaks
        // the rule where the initial -10 would not.
        if (damages.contains("transfer")) {
            item->setToAccount(store->euros);
            item->setAmount(dec("10"));
        }
        if (damages.contains("nointerval"))
            item->setRepeatInterval(std::nullopt);
        // A monthly rule on a weekly item. Day 18 agrees with the due date, so the class of the
        // rule is the only thing wrong.
        if (damages.contains("wrongclass"))
            item->setRules(QList<RepeatRule>{DIMonth(18, "Day")});
        // Moving the date alone would break nothing, because without rules the pattern follows the
        // due date. A Monday rule is set first, unless the rule for day 18 is already there;
        // Tuesday the 19th misses either one.
        if (damages.contains("offpattern")) {
            if (!damages.contains("wrongclass"))
                item->setRules(QList<RepeatRule>{DIWeek(2)}); // Mondays
            item->setNextDueDate(day("2024-03-19"));
        }
        if (damages.contains("endsafter0"))
            item->setEndsAfter(0);
        if (damages.contains("unknowntype"))
            item->setRepeatType("Fortnight");

        std::optional<Error> error;
        QVERIFY(!item->validateForInsert(error));
        QVERIFY(error.has_value());
        QCOMPARE(codesOf(error), codes);
        // A single broken rule is reported directly, several are wrapped in a combined error, so
        // the first finding has to be taken from a different place in each case.
        const Error& first = error->isMultiple() ? error->detailedErrors.first() : *error;
        QCOMPARE(first.domain, DLDucatelErrorDomain);
        QCOMPARE(first.localizedDescription, firstMessage);

        // The save fails as a whole and reports the same rules.
        Error saveError;
        QVERIFY(!store->context->save(&saveError));
    }

    // Starts with a positive transfer, a missing interval and a rule of the wrong class. The
    // repairs are applied one after the other until validation passes.
    void repairsMakeTheItemValid() {
        ScheduledItem* item = store->scheduledItem("Item", "25", day("2024-03-19"), store->dollars);
        test::FixtureStore::repeat(item, "Week", 1);
        item->setRepeatInterval(std::nullopt);
        item->setRules(QList<RepeatRule>{DIMonth(19, "Day")});
        item->setToAccount(store->euros);
        std::optional<Error> error;
        QVERIFY(!item->validateForInsert(error));
        QCOMPARE(codesOf(error), (QList<int>{107, 105}));
        // Codes come newest first, so the repeat error is second, behind the transfer amount that
        // is checked after it.
        QCOMPARE(error->detailedErrors.at(1).localizedDescription,
                 QStringLiteral("Repeat setting is invalid. (12FB3)"));

        // The repair fills in an interval of 1 and drops the unsuitable rules altogether, which
        // lets the pattern follow the due date again.
        item->fixRepeatSettings();
        QCOMPARE(item->repeatInterval(), std::optional<qint64>(1));
        QVERIFY(!item->rules().has_value());
        item->fixTransferAmount();
        QCOMPARE(item->amount(), dec("-25"));
        // The second call must leave -25 as it is: the repair makes the amount negative and does
        // not just flip its sign.
        item->fixTransferAmount();
        QCOMPARE(item->amount(), dec("-25"));
        // Cleared before validating again, so that what is found afterwards comes from this call
        // and not from the previous one.
        error.reset();
        QVERIFY(item->validateForInsert(error));

        // The due date repair: a Monday rule moves a Tuesday due date to the next Monday.
        item->setRules(QList<RepeatRule>{DIWeek(2)});
        error.reset();
        QVERIFY(!item->validateForInsert(error));
        QCOMPARE(codesOf(error), QList<int>{106});
        item->adjustNextDueDate();
        QCOMPARE(item->nextDueDate(), day("2024-03-25"));
        error.reset();
        QVERIFY(item->validateForInsert(error));
    }

    // The items sit on both sides of the limits. With a reminder of 3 days, one due in 3 days is
    // red and one due in 4 is not; 31 days ahead is just past the 30-day group.
    void dueStateColourAndReminders() {
        const Date today = PlanningStore::today();
        ScheduledItem* overdue = store->scheduledItem("Overdue", "-1", today.daysAgo_DL(1), store->dollars);
        ScheduledItem* soon = store->scheduledItem("Soon", "-1", today.daysLater_DL(3), store->dollars);
        soon->setReminderDays(3);
        ScheduledItem* notYet = store->scheduledItem("Not yet", "-1", today.daysLater_DL(4), store->dollars);
        notYet->setReminderDays(3);
        notYet->setHasReminded(true); // given for an earlier date
        ScheduledItem* later = store->scheduledItem("Later", "-1", today.daysLater_DL(31), store->dollars);

        QCOMPARE(overdue->state(), ScheduledItem::DLScheduledItemStateDue);
        // The count is negative once the due date has passed.
        QCOMPARE(overdue->daysBeforeDue(), -1);
        QVERIFY(overdue->isDue());
        QCOMPARE(soon->state(), ScheduledItem::DLScheduledItemStateWithin7Days);
        QCOMPARE(later->state(), ScheduledItem::defineDLScheduledItemStateLater);
        QVERIFY(overdue->shouldColorRed());
        QVERIFY(soon->shouldColorRed());
        QVERIFY(!notYet->shouldColorRed());
        QVERIFY(!later->shouldColorRed());
        // The overdue item is red without any reminder set, and the one due in 3 days is red
        // through its reminder.
        QCOMPARE(ScheduledItem::countRedItems(), 2);

        // The overdue item is left out because it has no reminder set.
        QCOMPARE(ScheduledItem::checkReminders(*store->context), QList<ScheduledItem*>{soon});
        QVERIFY(soon->hasReminded());
        // The check also takes back a flag that was set too early. Otherwise the item would be
        // passed over when its reminder day arrives.
        QVERIFY(!notYet->hasReminded());
        QVERIFY(ScheduledItem::checkReminders(*store->context).isEmpty()); // reminded once only
    }

    // The result is one flat list in which a heading is followed by its items, sorted by date. A
    // group without items gets no heading, so nothing appears here for the next 7 days. An item
    // due today shares the first group with overdue ones.
    void groupedListByStateThenDate() {
        const Date today = PlanningStore::today();
        ScheduledItem* later = store->scheduledItem("Later", "-1", today.daysLater_DL(60), store->dollars);
        ScheduledItem* dueToday = store->scheduledItem("Today", "-1", today, store->dollars);
        ScheduledItem* overdue = store->scheduledItem("Overdue", "-1", today.daysAgo_DL(5), store->dollars);
        ScheduledItem* inTwenty =
            store->scheduledItem("Twenty", "-1", today.daysLater_DL(20), store->dollars);
        const QList<ScheduledItem::GroupEntry> expected{ScheduledItem::DLScheduledItemStateDue,
                                                        overdue,
                                                        dueToday,
                                                        ScheduledItem::DLScheduledItemStateWithin30Days,
                                                        inTwenty,
                                                        ScheduledItem::defineDLScheduledItemStateLater,
                                                        later};
        QCOMPARE(ScheduledItem::groupedItemsInContext(*store->context), expected);
        // Entries hold either a heading text or an item. Index 5 is the third heading, and its
        // text is pinned here because comparing with the constant alone would not notice a changed
        // value.
        QCOMPARE(std::get<QString>(expected.at(5)), QStringLiteral("defineDLScheduledItemStateLater"));
    }

    // A scheme is added only where none is present. The test for one ignores case, and an address
    // that has a scheme is returned exactly as stored.
    void fullURL_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("url");
        QTest::newRow("no scheme") << "bank.example/pay"
                                   << "http://bank.example/pay";
        QTest::newRow("http") << "http://bank.example"
                              << "http://bank.example";
        QTest::newRow("https in capitals") << "HTTPS://bank.example"
                                           << "HTTPS://bank.example";
        QTest::newRow("absent") << QString() << QString();
    }
    void fullURL() {
        QFETCH(QString, stored);
        QFETCH(QString, url);
        ScheduledItem* item = store->scheduledItem("Bill", "-1", PlanningStore::today(), store->dollars);
        item->setPaymentURL(stored);
        QCOMPARE(item->fullURL(), url);
        // QString treats a null and an empty string as equal, so the comparison above could not
        // tell whether an absent address stays absent.
        QCOMPARE(item->fullURL().isNull(), url.isNull());
    }

    // Only a transfer between accounts of different currencies belongs in the result. The transfer
    // from dollars to dollars and the payment without a target account must be left out.
    void transfersBetweenCurrencies() {
        ScheduledItem* exchanged =
            store->scheduledItem("To store->euros", "-1", PlanningStore::today(), store->dollars);
        exchanged->setToAccount(store->euros);
        ScheduledItem* same =
            store->scheduledItem("To store->dollars", "-1", PlanningStore::today(), store->dollars);
        same->setToAccount(store->account("Other", "USD"));
        store->scheduledItem("Payment", "-1", PlanningStore::today(), store->euros);
        QCOMPARE(ScheduledItem::allWithExchangedTransfer(*store->context), QSet<ScheduledItem*>{exchanged});
        QVERIFY(exchanged->isTransfer());
        // Being a transfer does not exclude being an expense: the amount of -1 makes this item
        // both.
        QVERIFY(exchanged->isExpense());
    }
};

QTEST_GUILESS_MAIN(TestScheduledItem)
#include "tst_ScheduledItem.moc"
