/*
 * Records transactions and transfers between accounts in a fixture store and checks what they
 * leave behind. A transfer writes one transaction on each side and updates a memory, a
 * TransferSetting, that the source account keeps for that destination and also marks as its last
 * one. Later tests look at that memory: how it is reused, how duplicates are merged on look-up,
 * and how the default transfer category is found or created. Each test builds its own store, and
 * many checks compare pointers, so they ask for the same object and not just equal values.
 */
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QTest>

using test::dec;

namespace {
// Returns null both for no transaction and for more than one, so a non-null result also shows that
// nothing extra was recorded.
Transaction* only(Account* account) {
    const QList<Transaction*> all = account->transactions();
    return all.size() == 1 ? all.first() : nullptr;
}
} // namespace

class tst_Transfers : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams;

private slots:
    // QTest calls init and cleanup around each test function and each of its data rows, so a seam
    // set in one run, such as the clock, does not carry over to the next.
    void init() { seams.emplace(); }
    void cleanup() { seams.reset(); }

    void recordingStartsPendingExceptInCash_data();
    void recordingStartsPendingExceptInCash();
    void transferRecordsBothSidesAndRemembersTheAmountAsGiven_data();
    void transferRecordsBothSidesAndRemembersTheAmountAsGiven();
    void generatedTitlesAreNotRemembered();
    void oneMemoryPerDestinationAndTheLastFollowsTheLatest();
    void duplicateMemoriesAreRepairedOnLookUp();
    void transferCategoryIsFoundInAnyCaseOrCreatedAndAnnouncedOnce();
};

void tst_Transfers::recordingStartsPendingExceptInCash_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("checking") << "checking" << true;
    QTest::newRow("credit card") << "credit_card" << true;
    QTest::newRow("cash") << "cash" << false;
}

void tst_Transfers::recordingStartsPendingExceptInCash() {
    QFETCH(QString, type);
    QFETCH(bool, flagged);
    test::FixtureStore f(test::kLedgerCurrencies);
    // The Latin-1 bytes are a temporary that lives until the end of this statement, so the pointer
    // is good for this call only.
    Account* account = f.account("Main", "USD", "0", type.toLatin1().constData());
    CategoryDL* food = f.category("Food");
    account->createTransactionWithDate(test::day("2026-05-04"), "Lunch", dec("-12.50"), food, "notes", 42);
    Transaction* recorded = only(account);
    QVERIFY(recorded != nullptr);
    QCOMPARE(recorded->isFlagged(), flagged);
    QCOMPARE(recorded->date(), test::day("2026-05-04"));
    QCOMPARE(recorded->title(), QString("Lunch"));
    QCOMPARE(recorded->notes(), QString("notes"));
    QCOMPARE(recorded->checkNumber(), 42);
    QCOMPARE(recorded->amount(), dec("-12.50"));
    QCOMPARE(recorded->category(), food);
    // No sort key is passed in, so recording must supply one itself.
    QVERIFY(!recorded->sortKey().isEmpty());
    f.save();
}

void tst_Transfers::transferRecordsBothSidesAndRemembersTheAmountAsGiven_data() {
    QTest::addColumn<QString>("sourceCurrency");
    QTest::addColumn<QString>("destinationCurrency");
    QTest::addColumn<Decimal>("received");
    QTest::newRow("same currency") << "USD"
                                   << "USD" << dec("50.00");
    // 50.00 at rate 1 becomes 50.00 × 0.9 = 45.00 in the destination's currency.
    QTest::newRow("rate 1 to rate 0.9") << "CHF"
                                        << "EUR" << dec("45.00");
    QTest::newRow("rounded plainly") << "CHF"
                                     << "USD" << dec("16.65");
}

void tst_Transfers::transferRecordsBothSidesAndRemembersTheAmountAsGiven() {
    QFETCH(QString, sourceCurrency);
    QFETCH(QString, destinationCurrency);
    QFETCH(Decimal, received);
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* source = f.account("Source", sourceCurrency.toLatin1().constData());
    Account* destination = f.account("Destination", destinationCurrency.toLatin1().constData());
    CategoryDL* moving = f.category("Moving");
    source->transfer(dec("50.00"), destination, moving, "Savings", test::day("2026-04-30"));
    f.save();
    Transaction* out = only(source);
    Transaction* in = only(destination);
    QVERIFY(out != nullptr && in != nullptr);
    QCOMPARE(out->amount(), dec("-50.00"));
    // Only the receiving side is converted. The source loses the amount as given, in its own
    // currency.
    QCOMPARE(in->amount(), received);
    for (Transaction* side : {out, in}) {
        QCOMPARE(side->date(), test::day("2026-04-30"));
        QCOMPARE(side->category(), moving);
        QCOMPARE(side->title(), QString("Savings"));
    }
    TransferSetting* memory = source->settingForTransferTo(destination);
    QVERIFY(memory != nullptr);
    // The memory holds the positive amount that was typed, neither the negated nor the converted
    // one.
    QCOMPARE(memory->amount(), dec("50.00"));
    QCOMPARE(memory->title(), QString("Savings"));
    QCOMPARE(memory->category(), moving);
    QCOMPARE(source->lastTransferSetting(), memory);
    // Memories have a direction: sending from source to destination creates none for the way back.
    QVERIFY(destination->settingForTransferTo(source) == nullptr);
}

void tst_Transfers::generatedTitlesAreNotRemembered() {
    // Must be set before the transfer, which gets no date and takes the day from this clock. At
    // 23:00 UTC it is already 2 July in zones an hour or more ahead, so the expected date depends
    // on the zone in use.
    seams->setNow(QDateTime(QDate(2026, 7, 1), QTime(23, 0), Qt::UTC));
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* wallet = f.account("Wallet", "USD", "0", "cash");
    Account* bank = f.account("Bank");
    // With a null title each side is named after the other account, and a null category stays null
    // instead of being replaced by a default.
    wallet->transfer(dec("20"), bank, nullptr, QString(), std::nullopt);
    Transaction* out = only(wallet);
    Transaction* in = only(bank);
    QCOMPARE(out->title(), QString("To Bank"));
    QCOMPARE(in->title(), QString("From Wallet"));
    QCOMPARE(out->date(), test::day("2026-07-01"));
    QCOMPARE(in->date(), test::day("2026-07-01"));
    QVERIFY(!out->isFlagged()); // the cash side is cleared at once
    QVERIFY(in->isFlagged());
    // The memory keeps the title as it was given, null, and not the generated text from the
    // transaction.
    QVERIFY(wallet->settingForTransferTo(bank)->title().isNull());
    QVERIFY(out->category() == nullptr);
}

void tst_Transfers::oneMemoryPerDestinationAndTheLastFollowsTheLatest() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* source = f.account("Source");
    Account* first = f.account("First");
    Account* second = f.account("Second");
    source->transfer(dec("10"), first, nullptr, "a", test::day("2026-01-01"));
    // The second transfer to the same account overwrites the memory, so the count stays at 1 and
    // the amount goes from 10 to 11.
    source->transfer(dec("11"), first, nullptr, "b", test::day("2026-01-02"));
    QCOMPARE(source->transferSettings().size(), 1);
    QCOMPARE(source->settingForTransferTo(first)->amount(), dec("11"));
    source->transfer(dec("12"), second, nullptr, "c", test::day("2026-01-03"));
    QCOMPARE(source->transferSettings().size(), 2);
    QCOMPARE(source->lastTransferSetting(), source->settingForTransferTo(second));
    // Going back to a known destination adds no memory but still moves the last one, so it follows
    // the latest transfer and not the latest insertion.
    source->transfer(dec("13"), first, nullptr, "d", test::day("2026-01-04"));
    QCOMPARE(source->lastTransferSetting(), source->settingForTransferTo(first));
    f.save();
    QCOMPARE(TransferSetting::countInContext(*f.context), 2);
}

void tst_Transfers::duplicateMemoriesAreRepairedOnLookUp() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* source = f.account("Source");
    Account* destination = f.account("Destination");
    QList<TransferSetting*> copies;
    for (const char* amount : {"1", "2", "3"}) {
        // Inserted directly because transfer keeps a single memory per destination and could not
        // produce these copies.
        TransferSetting* copy = TransferSetting::insertInContext(*f.context);
        copy->setAccount(source);
        copy->setToAccount(destination);
        copy->setAmount(dec(amount));
        copies.append(copy);
    }
    // Points at the third copy, which the repair deletes, so the look-up has to move this
    // reference to the one it keeps.
    source->setLastTransferSetting(copies.last());
    f.save();
    // Has to be registered before the look-up that logs it. The text must match exactly, closing
    // bracket included, and the test fails if the message never comes.
    QTest::ignoreMessage(QtInfoMsg, "detected duplicate transfer setting)");
    TransferSetting* kept = source->settingForTransferTo(destination);
    QCOMPARE(kept, copies.first());
    QCOMPARE(source->lastTransferSetting(), kept); // never left pointing at a deleted memory
    f.save();
    QCOMPARE(TransferSetting::countInContext(*f.context), 1);
    // After the repair a second look-up finds a single memory and returns the same object.
    QCOMPARE(source->settingForTransferTo(destination), kept);
}

void tst_Transfers::transferCategoryIsFoundInAnyCaseOrCreatedAndAnnouncedOnce() {
    test::FixtureStore f(test::kLedgerCurrencies);
    int posts = 0;
    // The callback counts into a local variable by reference, and the token identifies this
    // observer when it is removed below.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        "DL Categories Changed", [&](const NotificationCenter::Notification&) { ++posts; });
    // Differs from the name Transfer in its accent as well as its capital, so the look-up has to
    // ignore both.
    CategoryDL* lower = f.category("tränsfer");
    QCOMPARE(TransferSetting::defaultCategory(), lower);
    QCOMPARE(posts, 0);
    // Removed without a save, so the next look-up must already treat the category as gone in order
    // to create a new one.
    f.context->deleteObject(lower);

    bool created = false;
    CategoryDL* made = TransferSetting::defaultCategoryInContext(*f.context, &created);
    QVERIFY(created);
    QCOMPARE(made->name(), QString("Transfer"));
    QVERIFY(!made->isDefault());
    QVERIFY(made->emoji().isEmpty());
    QCOMPARE(posts, 0); // the form with the flag announces nothing
    f.context->deleteObject(made);

    // Without the flag argument the creation is announced, so the count rises to 1. The repeat
    // call finds the existing category, creates nothing and leaves the count there.
    CategoryDL* announced = TransferSetting::defaultCategoryInContext(*f.context);
    QCOMPARE(posts, 1);
    QCOMPARE(TransferSetting::defaultCategoryInContext(*f.context), announced);
    QCOMPARE(posts, 1);
    NotificationCenter::defaultCenter().removeObserver(token);
    f.save();
}

// Creates a core application without a GUI, so nothing here may need a window.
QTEST_GUILESS_MAIN(tst_Transfers)
#include "tst_Transfers.moc"
