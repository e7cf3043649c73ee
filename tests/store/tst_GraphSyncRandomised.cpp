// Two computers, each an application folder with its own store and sync driver, making random edits
// through the model classes over many rounds, while the file-sync service between their replicas of the
// shared folder delays, reorders, truncates and duplicates files and leaves conflict copies, and their
// clocks disagree. With everything delivered at the end, both hold the same data and every record of
// both is valid. A failing seed is printed so that the run can be repeated (SYNC_GRAPH_SEEDS="7 8 9").

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/HomeCurrency.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Clock.h"
#include "store/CoreDataController.h"
#include "store/RecordRepair.h"
#include "support/ControllerSyncComputer.h"
#include "support/SeamGuard.h"
#include "support/SyncComputer.h"
#include "support/SyncCourier.h"
#include "support/SyncWorld.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Computer = test::ControllerSyncComputer;
using test::describe;
using test::SyncCourier;

namespace {

// randomSave makes one edit on one computer and saves it, and randomEditsConverge calls it for
// both computers in turn, merging in some turns and letting a SyncCourier carry files between
// their two shared folders after every round. One generator, seeded from the test row, decides the
// edits, the clock steps, the merges and the courier's faults, so adding, removing or reordering a
// single draw changes what a seed plays from there on. After the rounds the courier delivers
// without a policy, both sides merge until nothing is outstanding, and then the dumps are compared
// and the records validated.
const QStringList categoryNames{"Food", "Travel", "Books", "Gifts", "Rent", "food", "Car", "Pets"};

// An empty list gives null without drawing from the generator, and the callers treat null as
// nothing to edit or as no category. bounded excludes its upper limit, so the index always lies
// inside the list.
template <typename T> T* pick(QRandomGenerator& random, const QList<T*>& from) {
    return from.isEmpty() ? nullptr : from[random.bounded(int(from.size()))];
}

// Whole cents between -200 and 200.
Decimal amount(QRandomGenerator& random) {
    // The upper limit is exclusive, hence 20001. A draw of -1234 becomes -12.34, and zero is a
    // possible amount.
    return Decimal(int64_t(random.bounded(-20000, 20001))).dividedBy(Decimal(100)).value_or(Decimal());
}

// One save of random edits through the model classes, as the application makes them: each leaves the
// computer's own data valid.
bool randomSave(Computer& computer, QRandomGenerator& random, QString* what) {
    ObjectContext& context = computer.context();
    const QList<CategoryDL*> categories = CategoryDL::allInContext(context);
    const QList<Transaction*> transactions = Transaction::allInContext(context);
    const QList<Account*> accounts = Account::sortedAccountsInContext(context);
    // One draw without a retry: a name already in use gives an empty string and the caller skips
    // its edit, because a second category of the same name would make this computer's own data
    // invalid.
    const auto freeName = [&]() -> QString {
        const QString name = categoryNames[random.bounded(int(categoryNames.size()))];
        return CategoryDL::nameAlreadyTaken(name, context) ? QString() : name;
    };
    // Cases 3 and 4 share a body, as do 7 and 8, so inserting and splitting transactions each come
    // up in 2 of 14 draws. A case that finds nothing to work on leaves what untouched and still
    // goes on to the save.
    switch (random.bounded(14)) {
    case 0:
        if (const QString name = freeName(); !name.isEmpty()) {
            *what = QStringLiteral("insert category ") + name;
            CategoryDL::insertInContext(context)->setName(name);
        }
        break;
    case 1:
        if (CategoryDL* category = pick(random, categories)) {
            if (const QString name = freeName(); !name.isEmpty()) {
                *what = QStringLiteral("rename category %1 to %2").arg(category->name(), name);
                category->setName(name);
            }
        }
        break;
    case 2:
        // The coin is tossed only when there is a category, so the number of draws taken here
        // depends on the data.
        if (CategoryDL* category = pick(random, categories); category && random.bounded(2) == 0) {
            *what = QStringLiteral("delete category ") + category->name();
            context.deleteObject(category);
        }
        break;
    case 3:
    case 4:
        if (Account* account = pick(random, accounts)) {
            *what = QStringLiteral("insert transaction");
            Transaction* transaction = Transaction::insertInContext(context);
            transaction->setAccount(account);
            // Days run from 1 to 28, which all exist in February 2026.
            transaction->setDate(Date::dateWithYear_DL(2026, 2, 1 + random.bounded(28)));
            transaction->setTitle(QStringLiteral("Payee %1").arg(random.bounded(50)));
            transaction->setAmount(amount(random));
            // One transaction in three gets no category, and so does any transaction made while
            // there are no categories yet.
            transaction->setSingleCategory(random.bounded(3) == 0 ? nullptr : pick(random, categories));
        }
        break;
    case 5:
        if (Transaction* transaction = pick(random, transactions)) {
            // Split or not, the parts follow the new amount.
            *what = QStringLiteral("change the amount of ") + transaction->cloudID();
            transaction->safelyChangeAmountTo(amount(random));
            if (random.bounded(2))
                transaction->setTitle(QStringLiteral("Edited %1").arg(random.bounded(50)));
        }
        break;
    case 6:
        if (Transaction* transaction = pick(random, transactions)) {
            *what = QStringLiteral("delete transaction ") + transaction->cloudID();
            context.deleteObject(transaction);
        }
        break;
    case 7:
    case 8:
        if (Transaction* transaction = pick(random, transactions)) {
            // Split into two or three parts that add up to the amount.
            *what = QStringLiteral("split ") + transaction->cloudID();
            QList<PlainSplit> parts;
            Decimal rest = transaction->amount();
            // The start value is 1 or 2, and the remainder appended after the loop makes it two or
            // three parts.
            for (int i = random.bounded(1, 3); i > 0; --i) {
                const Decimal part = amount(random);
                parts.append(PlainSplit(pick(random, categories), part));
                // The last part takes what is left, whatever its sign. An amount of 10.00 with
                // drawn parts 12.50 and -4.00 leaves 1.50, and the three add up to 10.00 again.
                rest = rest - part;
            }
            parts.append(PlainSplit(pick(random, categories), rest));
            transaction->setMultipleCategoriesAndAmounts(parts);
        }
        break;
    case 9:
        if (Transaction* transaction = pick(random, transactions); transaction && transaction->splitSet()) {
            // One part changes; the transaction's amount becomes the sum of its parts.
            const QList<Split*> splits = transaction->splitSet()->splits();
            if (Split* split = pick(random, splits)) {
                *what = QStringLiteral("change a split of ") + transaction->cloudID();
                split->setAmount(amount(random));
                // The sum is taken after the change and over the same Split objects, so it
                // includes the new value. Parts of 3.00 and 7.00 whose first becomes 5.00 give
                // 12.00.
                Decimal sum;
                for (const Split* part : splits)
                    sum = sum + part->amount();
                // Without this the parts would no longer add up to the transaction's amount, and
                // these edits must leave valid records behind.
                transaction->setAmount(sum);
            }
        }
        break;
    case 10:
        // Below four accounts this case always inserts. From four on, a third of the draws insert,
        // a third rename and a third delete, and since the other branches then run with a filled
        // list, pick cannot return null there.
        if (accounts.size() < 4 || random.bounded(3) == 0) {
            *what = QStringLiteral("insert account");
            Account* account = Account::insertInContext(context);
            account->setName(QStringLiteral("Account %1").arg(random.bounded(1000)));
            account->setType(Account::typeKeys()[random.bounded(int(Account::typeKeys().size()))]);
            account->setCurrencyCode(random.bounded(2) ? QStringLiteral("USD") : QStringLiteral("EUR"));
            // The list was read before the insert, so with three accounts the new one gets index
            // 3.
            account->setIndex(accounts.size());
            // Padding to four digits makes the order of the texts match that of the numbers: 37
            // becomes "0037" and sorts before "0120". Two accounts may draw the same key.
            account->setSortKey(QStringLiteral("%1").arg(random.bounded(1000), 4, 10, QChar(u'0')));
        } else if (Account* account = pick(random, accounts); random.bounded(2)) {
            *what = QStringLiteral("rename account ") + account->cloudID();
            account->setName(QStringLiteral("Renamed %1").arg(random.bounded(1000)));
        } else if (accounts.size() > 1) {
            *what = QStringLiteral("delete account ") + account->cloudID();
            context.deleteObject(account);
        }
        break;
    case 11:
        if (Currency* currency = HomeCurrency::withCode(random.bounded(2) ? "EUR" : "USD", context)) {
            *what = QStringLiteral("rate of ") + currency->code();
            // The draw starts at 1, so the rate lies between 0.0001 and 1.9999 and is never zero.
            currency->setRate(Decimal(int64_t(random.bounded(1, 20000))).dividedBy(Decimal(10000)).value());
        }
        break;
    case 12:
        if (Transaction* transaction = pick(random, transactions)) {
            // Without an account, or when the coin says no, the transaction is recategorised
            // instead. The account drawn may be the one it is already in.
            if (Account* account = pick(random, accounts); account && random.bounded(2)) {
                *what = QStringLiteral("move ") + transaction->cloudID();
                transaction->moveTo(account);
            } else {
                // A split transaction becomes one category again, or an unsplit one changes category.
                *what = QStringLiteral("recategorise ") + transaction->cloudID();
                transaction->setSingleCategory(pick(random, categories));
            }
        }
        break;
    case 13:
        if (Transaction* transaction = pick(random, transactions); transaction && transaction->splitSet()) {
            if (Split* split = pick(random, transaction->splitSet()->splits())) {
                *what = QStringLiteral("recategorise a split of ") + transaction->cloudID();
                // Only the category changes, so the parts still add up and the transaction's
                // amount needs no update.
                split->setCategory(pick(random, categories));
            }
        }
        break;
    }
    Error error;
    if (context.save(&error))
        return true;
    // The caller's failure message carries the seed, the round and the edit but not the reason, so
    // the error's text is printed here.
    qWarning().noquote() << "save failed:" << *what << error.localizedDescription;
    return false;
}

} // namespace

class tst_GraphSyncRandomised : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // Qt Test runs init and cleanup around every data row, so each seed starts with a new guard.
    void init() {
        seams_.emplace();
        RecordRepair::Hooks hooks;
        // A merge can bring in a category whose name is also used here, since both computers draw
        // from the same short list. That repair runs only through this hook, which has to be set
        // before the first merge.
        hooks.repairSameName = [](CategoryDL* category) { category->repairSameName(); };
        seams_->setRepairHooks(hooks);
        seams_->silenceStore();
    }
    // This also runs after a failed check has left the test function early, by which time its
    // local computers are already destroyed.
    void cleanup() { seams_.reset(); }

    void randomEditsConverge_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("rounds");
        QList<quint32> seeds{1, 2, 3};
        // The variable replaces the default seeds instead of adding to them. Empty pieces are
        // skipped, so repeated spaces do no harm, and a piece that is not a number counts as seed
        // 0.
        if (const QByteArray chosen = qgetenv("SYNC_GRAPH_SEEDS"); !chosen.isEmpty()) {
            seeds.clear();
            for (const QByteArray& seed : chosen.split(' '))
                if (!seed.isEmpty())
                    seeds.append(seed.toUInt());
        }
        // A value that is not a number reads as 0, which leaves only the setup and the final
        // deliveries.
        const int rounds = qEnvironmentVariableIsSet("SYNC_GRAPH_ROUNDS")
                               ? qEnvironmentVariableIntValue("SYNC_GRAPH_ROUNDS")
                               : 25;
        for (quint32 seed : seeds)
            QTest::newRow(QByteArray::number(seed).constData()) << seed << rounds;
    }
    void randomEditsConverge() {
        QFETCH(quint32, seed);
        QFETCH(int, rounds);
        QRandomGenerator random(seed);
        QTemporaryDir dir;
        const bool trace = qEnvironmentVariableIsSet("SYNC_GRAPH_TRACE");
        // With tracing on, the folder stays on disk so that both stores can be examined after the
        // run.
        dir.setAutoRemove(!trace);
        if (trace)
            qInfo().noquote() << "folder" << dir.path();
        // Each computer has its own replica of the shared folder, and the courier is what moves
        // files from one to the other.
        Computer a{dir.filePath("A"), dir.filePath("shareA")};
        Computer b{dir.filePath("B"), dir.filePath("shareB")};
        QDir().mkpath(a.shared);
        QDir().mkpath(b.shared);
        SyncCourier courier(a.shared, b.shared);
        Clock::setFixedNow(test::syncEpoch);

        QVERIFY(a.open());
        Account* checking = Account::insertInContext(a.context());
        checking->setName("Checking");
        checking->setType("checking");
        checking->setCurrencyCode("USD");
        checking->setSortKey("0000");
        QVERIFY(a.context().save());
        QCOMPARE(describe(a.turnOn()), QString("no error"));
        // B joins only after A's first files have arrived, so it starts from A's data instead of
        // an empty shared folder.
        courier.deliver();
        QVERIFY(b.open());
        QCOMPARE(describe(b.turnOn()), QString("no error"));

        qint64 now = 0;
        QString what;
        for (int round = 0; round < rounds; ++round) {
            for (Computer* computer : {&a, &b}) {
                // The common time moves forward by less than five seconds a turn, but B's offset
                // is drawn afresh each round, so B's clock can go backwards between its turns.
                // With now at 10000 and an offset of -60000 it shows 50 seconds before the epoch.
                now += random.bounded(5000);
                // The two clocks disagree by up to a minute, either way.
                Clock::setFixedNow(
                    test::syncEpoch.addMSecs(now + (computer == &b ? random.bounded(-60000, 60001) : 0)));
                computer->activate();
                for (int saves = random.bounded(4); saves > 0; --saves) {
                    // randomSave leaves the text alone when it makes no edit, and a failure would
                    // otherwise be blamed on the previous one.
                    what.clear();
                    QVERIFY2(
                        randomSave(*computer, random, &what),
                        qPrintable(QStringLiteral("seed %1 round %2: %3").arg(seed).arg(round).arg(what)));
                    if (trace)
                        qInfo().noquote() << "TRACE" << round << (computer == &a ? "A" : "B") << what;
                }
                // A third of the turns skip the merge, so local saves and arriving files pile up
                // over several rounds.
                if (random.bounded(3) != 0) {
                    const std::optional<Error> error = computer->merge();
                    if (trace)
                        qInfo().noquote()
                            << "TRACE" << round << (computer == &a ? "A" : "B") << "merge" << describe(error);
                    // While files are held back or cut short a merge may end in certain errors,
                    // which this helper accepts. The final merges below must end without any.
                    QVERIFY2(test::isMergeOutcomeOfARoughCourier(error),
                             qPrintable(QStringLiteral("seed %1 round %2: %3")
                                            .arg(seed)
                                            .arg(round)
                                            .arg(describe(error))));
                }
            }
            SyncCourier::Policy policy;
            // The courier draws from the same generator, so a seed repeats its faults as well as
            // the edits.
            policy.random = &random;
            policy.shuffle = random.bounded(2);
            policy.junk = random.bounded(4) == 0;
            // Each call draws anew, holding about one in five and truncating about one in eight.
            policy.hold = [&](const QString&) { return random.bounded(5) == 0; };
            policy.truncate = [&](const QString&) { return random.bounded(8) == 0; };
            courier.deliver(policy);
        }

        // Everything delivered; both merge twice more after the last changes arrived.
        for (int round = 0; round < 3; ++round) {
            // Delivering before every merge hands over what the other computer has just written.
            // What B writes in one pass reaches A at the start of the next, so three passes leave
            // room for answers to answers.
            for (Computer* computer : {&a, &b}) {
                courier.deliver();
                QCOMPARE(describe(computer->merge()), QString("no error"));
            }
        }
        const QStringList differing = test::dumpDifferences(a.dump(), b.dump());
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u'\n')));
        // Equal dumps could still hold the same invalid record on both sides, so validity is
        // checked separately.
        for (Computer* computer : {&a, &b}) {
            computer->activate();
            QCOMPARE(computer->invalidRecords(), QStringList());
        }
        // Each controller is closed while its own computer is the active one, and before the
        // temporary folder goes.
        for (Computer* computer : {&a, &b}) {
            computer->activate();
            computer->controller.reset();
        }
    }
};

QTEST_GUILESS_MAIN(tst_GraphSyncRandomised)
#include "tst_GraphSyncRandomised.moc"
