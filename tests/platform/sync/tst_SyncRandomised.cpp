// Two computers making random edits over many rounds while the courier delays, reorders, truncates and
// duplicates their files and their clocks disagree; at the end, with everything delivered, both hold
// the same data. A failing seed is printed so that the run can be repeated.

#include "SyncTestComputer.h"
#include "platform/foundation/Clock.h"
#include "support/SeamGuard.h"
#include "support/SyncCourier.h"
#include "support/SyncWorld.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace synctest;

namespace {
// One seeded generator drives the edits, identifiers, clock offsets and courier faults of a run.
// Each round gives both computers a turn to switch sync, save and merge, and then the courier
// carries files between their two separate shares. Saves are built from what the computer's own
// store holds, so conflicts arise only between computers. After the rough rounds come clean
// deliveries and merges that must succeed, then a comparison of the stores' dumps, and last a
// third computer that must reach the same dump from the files alone.
const QStringList categoryNames{"Food", "Travel", "Books", "Gifts", "Rent", "food"};

// The upper bound is exclusive, so cents run from -20000 to 20000 and amounts from -200 to 200;
// -1234 becomes -12.34.
QString amount(QRandomGenerator& random) {
    const int cents = random.bounded(-20000, 20001);
    return (Decimal(cents).dividedBy(Decimal(100))).value_or(Decimal()).toString();
}

// Identifiers drawn from the run's generator, so that a seed repeats the run exactly.
QString newId(QRandomGenerator& random) {
    return QStringLiteral("%1-%2")
        .arg(random.generate64(), 16, 16, QLatin1Char('0'))
        .arg(random.generate(), 8, 16, QLatin1Char('0'))
        .toUpper();
}

// Cuts 32 hex digits into groups of 8, 4, 4, 4 and 12, the usual UUID layout; zero padding keeps
// the cuts in place when a drawn number is small.
QString deviceIdFrom(QRandomGenerator& random) {
    QString id = QStringLiteral("%1").arg(random.generate64(), 16, 16, QLatin1Char('0')).toUpper() +
                 QStringLiteral("%1").arg(random.generate64(), 16, 16, QLatin1Char('0')).toUpper();
    return id.left(8) + u'-' + id.mid(8, 4) + u'-' + id.mid(12, 4) + u'-' + id.mid(16, 4) + u'-' +
           id.mid(20, 12);
}

// The list must not be empty: callers whose list can be empty check before they pick.
template <typename T> T pick(QRandomGenerator& random, const QList<T>& from) {
    return from[random.bounded(int(from.size()))];
}

// Picks index into this list, so the order in which the store gives its objects decides which one
// a seed hits.
QStringList ids(TestStore& store, const QString& entity) {
    QStringList found;
    for (const auto& [id, values] : store.objects(entity))
        found.append(id);
    return found;
}

// One save of random edits that leaves the computer's own data valid, as the application would.
void randomSave(TestStore& store, QRandomGenerator& random) {
    // Edits are collected first and saved together at the end, so all the lookups below see the
    // store as it was before this save. The list stays empty when the drawn case finds nothing to
    // work on.
    QList<Edit> edits;
    const QStringList categories = ids(store, "Category");
    const QStringList transactions = ids(store, "Transaction");
    // Names are compared case-folded: once "Food" exists, "food" is taken too. Only this store is
    // asked, so the two computers can still choose the same name independently.
    QSet<QString> takenNames;
    for (const auto& [id, values] : store.objects("Category"))
        takenNames.insert(values.value("name").toString().toCaseFolded());
    // Draws once and does not try again; an empty result means the name is taken and the case
    // makes no edit.
    const auto freeName = [&]() -> QString {
        const QString name = pick(random, categoryNames);
        return takenNames.contains(name.toCaseFolded()) ? QString() : name;
    };
    const auto splitsOf = [&](const QString& transaction) {
        QList<std::pair<QString, Decimal>> splits;
        for (const auto& [id, values] : store.objects("Split"))
            if (values.value("transaction").toString() == transaction)
                splits.append({id, decimalValue(values.value("amount"))});
        return splits;
    };
    // Cases that share a body come up twice as often: inserting a transaction and working on
    // splits each have 2 chances in 11, the others 1.
    switch (random.bounded(11)) {
    case 0:
        if (const QString name = freeName(); !name.isEmpty())
            edits.append(insertEdit("Category", newId(random), {{"name", name}, {"isDefault", false}}));
        break;
    case 1:
        // The category's present name counts as taken as well, so a rename from "Food" to "food"
        // is never tried.
        if (const QString name = freeName(); !name.isEmpty() && !categories.isEmpty())
            edits.append(updateEdit("Category", pick(random, categories), {{"name", name}}));
        break;
    case 2:
        if (!categories.isEmpty() && random.bounded(3) == 0)
            edits.append(deleteEdit("Category", pick(random, categories)));
        break;
    case 3:
    case 4: {
        // An empty list ends the condition before pick can index into it; otherwise half of the
        // new transactions get no category.
        const QJsonValue category =
            categories.isEmpty() || random.bounded(2) ? QJsonValue() : QJsonValue(pick(random, categories));
        edits.append(insertEdit("Transaction", newId(random),
                                {{"amount", amount(random)},
                                 {"payee", QString("P%1").arg(random.bounded(100))},
                                 {"date", "2026-03-01"},
                                 {"category", category}}));
        break;
    }
    case 5:
        if (!transactions.isEmpty()) {
            const QString t = pick(random, transactions);
            // Only a transaction without splits gets a free amount. With splits the amount must
            // stay their sum, so just the payee changes.
            if (splitsOf(t).isEmpty())
                edits.append(updateEdit("Transaction", t, {{"amount", amount(random)}, {"payee", "Edited"}}));
            else
                edits.append(
                    updateEdit("Transaction", t, {{"payee", QString("E%1").arg(random.bounded(100))}}));
        }
        break;
    case 6:
        if (!transactions.isEmpty())
            edits.append(deleteEdit("Transaction", pick(random, transactions)));
        break;
    case 7:
    case 8:
        if (!transactions.isEmpty()) {
            // Split a transaction, or change one split; the amount follows the splits.
            const QString t = pick(random, transactions);
            auto splits = splitsOf(t);
            Decimal sum;
            if (splits.isEmpty() || random.bounded(2)) {
                const Decimal part = decimalValue(amount(random));
                const QString id = newId(random);
                edits.append(insertEdit("Split", id, {{"amount", part.toString()}, {"transaction", t}}));
                splits.append({id, part});
            } else {
                // A reference, so that the new amount also lands in the local list summed below.
                // With splits of 5 and 3, changing the second to -1 gives a transaction amount of
                // 4.
                auto& changed = splits[random.bounded(int(splits.size()))];
                changed.second = decimalValue(amount(random));
                edits.append(updateEdit("Split", changed.first, {{"amount", changed.second.toString()}}));
            }
            for (const auto& split : splits)
                sum += split.second;
            // Goes into the same save as the split's edit, so the store is never saved with a sum
            // that disagrees with its splits.
            edits.append(updateEdit("Transaction", t, {{"amount", sum.toString()}}));
        }
        break;
    case 9:
        if (!categories.isEmpty())
            edits.append(insertEdit("CategoryLimit", newId(random),
                                    {{"amount", amount(random)}, {"category", pick(random, categories)}}));
        // The currency may have been deleted by case 10, so its rate is updated only while it
        // exists.
        if (const QString code = random.bounded(2) ? "EUR" : "USD"; store.object("Currency", code))
            edits.append(updateEdit("Currency", code, {{"rate", amount(random)}}));
        break;
    case 10: {
        // Currencies come and go under their fixed codes (removed by the user, added again by the
        // currency-list download).
        const QString code = pick(random, QStringList{"EUR", "USD", "CHF"});
        // The code serves as the identifier, so currencies added separately on both computers are
        // the same object, unlike the other inserts with their fresh identifiers.
        if (store.object("Currency", code))
            edits.append(deleteEdit("Currency", code));
        else
            edits.append(insertEdit("Currency", code, {{"code", code}, {"rate", amount(random)}}));
        break;
    }
    }
    // A failed check returns from this function only; the caller has to ask whether the test
    // failed before it goes on.
    QVERIFY(!store.save(edits));
}

} // namespace

class tst_SyncRandomised : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // QtTest calls init before and cleanup after each seed's row, also when a check ended the row
    // early, so no guard outlives its row.
    void init() { seams_.emplace(); }
    void cleanup() { seams_.reset(); }

    void randomEditsConverge_data() {
        QTest::addColumn<quint32>("seed");
        // SYNC_RANDOM_SEEDS="7 8 9" repeats or widens the run.
        QList<quint32> seeds{1, 2, 3, 4, 5};
        // An unset or empty variable keeps the five default seeds; any other value replaces them.
        if (const QByteArray chosen = qgetenv("SYNC_RANDOM_SEEDS"); !chosen.isEmpty()) {
            seeds.clear();
            for (const QByteArray& seed : chosen.split(' '))
                seeds.append(seed.toUInt());
        }
        // The row is named after its seed, which is how a failure shows the number to run again.
        for (quint32 seed : seeds)
            QTest::newRow(QByteArray::number(seed).constData()) << seed;
    }
    void randomEditsConverge() {
        QFETCH(quint32, seed);
        // Everything random takes its numbers from this generator in turn, so adding, removing or
        // moving a single draw changes what every seed does from there on.
        QRandomGenerator random(seed);
        QTemporaryDir dir;
        Computer a(dir.filePath("A"), dir.filePath("shareA"));
        Computer b(dir.filePath("B"), dir.filePath("shareB"));
        test::SyncCourier courier(dir.filePath("shareA"), dir.filePath("shareB"));
        Clock::setFixedNow(test::syncEpoch);
        a.presetDeviceId(deviceIdFrom(random));
        b.presetDeviceId(deviceIdFrom(random));
        a.start();
        b.start();
        // A attaches, merges and has its files delivered before B attaches, so B joins a share
        // that already holds A's data.
        QVERIFY(a.seed("DB-A", "A"));
        QCOMPARE(describe(a.attach()), QString("no error"));
        QCOMPARE(describe(a.merge()), QString("no error"));
        courier.deliver();
        QVERIFY(b.seed("DB-B", "B"));
        QVERIFY(b.deleteUnusedDefaultCategories());
        QCOMPARE(describe(b.attach()), QString("no error"));

        // Milliseconds since the epoch of the test, shared by both computers and never decreasing;
        // only B's offset can turn a clock back.
        int64_t now = 0;
        for (int round = 0; round < 30; ++round) {
            for (Computer* computer : {&a, &b}) {
                // The two clocks disagree by up to a minute, either way. Now and then months pass
                // between two rounds: the computer that merges first no longer counts the other as
                // active, compacts without it, and the other joins again from the baseline.
                now += random.bounded(5000);
                // 91 days are 7,862,400,000 ms, more than a 32-bit int holds, hence the long long
                // factor.
                if (random.bounded(40) == 0)
                    now += 91ll * 24 * 3600 * 1000;
                // The clock is shared by the whole process, so it is set anew for each turn. Only
                // B is offset: with now at 8000 and an offset of -60000, B works 52 seconds before
                // the epoch.
                Clock::setFixedNow(
                    test::syncEpoch.addMSecs(now + (computer == &b ? random.bounded(-60000, 60000) : 0)));
                // Now and then sync is switched off for a while; edits go on meanwhile.
                if (random.bounded(12) == 0) {
                    const bool on = computer->engine->isAttached();
                    QCOMPARE(describe(on ? computer->detach() : computer->attach()), QString("no error"));
                }
                for (int saves = random.bounded(4); saves > 0; --saves) {
                    // The helper's failed check does not stop this loop by itself, hence the
                    // question right after it.
                    randomSave(*computer->store, random);
                    if (QTest::currentTestFailed())
                        return;
                }
                // An attached computer skips about one merge in three, so the edits of several
                // turns can pile up. A merge here may report an error that rough delivery
                // explains; the closing merges may not.
                if (computer->engine->isAttached() && random.bounded(3) != 0) {
                    const auto error = computer->merge();
                    QVERIFY2(test::isMergeOutcomeOfARoughCourier(error), qPrintable(describe(error)));
                }
            }
            test::SyncCourier::Policy policy;
            policy.random = &random;
            policy.shuffle = random.bounded(2);
            policy.junk = random.bounded(4) == 0;
            // Asked anew at each call, with draws from the run's generator: about one in five is
            // held back and one in eight truncated.
            policy.hold = [&](const QString&) { return random.bounded(5) == 0; };
            policy.truncate = [&](const QString&) { return random.bounded(8) == 0; };
            courier.deliver(policy);
        }

        // A computer may have ended the rounds with sync off, and its edits would then never reach
        // the other.
        for (Computer* computer : {&a, &b})
            if (!computer->engine->isAttached())
                QCOMPARE(describe(computer->attach()), QString("no error"));
        // Nothing is delivered after B's last merge, so any data that B first gained there would
        // show as a difference below.
        for (int round = 0; round < 3; ++round) {
            courier.deliver();
            QCOMPARE(describe(a.merge()), QString("no error"));
            courier.deliver();
            QCOMPARE(describe(b.merge()), QString("no error"));
        }
        QVERIFY2(a.store->dump() == b.store->dump(),
                 qPrintable(test::dumpDifferences(a.store->dump(), b.store->dump()).join(u'\n')));
        // Equal dumps alone could also mean two stores broken alike or both empty; these two
        // checks rule that out.
        QVERIFY(!a.store->validate({}));
        QVERIFY(a.store->count("Transaction") > 0);

        // A computer that joins now finds the folder compacted and comes to the same data.
        Computer c(dir.filePath("C"), dir.filePath("shareC"));
        // C is fed from B's share and is never seeded, so what it ends up with has to come through
        // the files.
        test::SyncCourier courierC(dir.filePath("shareB"), dir.filePath("shareC"));
        c.presetDeviceId(deviceIdFrom(random));
        c.start();
        courierC.deliver();
        QCOMPARE(describe(c.attach()), QString("no error"));
        QCOMPARE(describe(c.merge()), QString("no error"));
        QVERIFY2(c.store->dump() == a.store->dump(),
                 qPrintable(test::dumpDifferences(c.store->dump(), a.store->dump()).join(u'\n')));
        Clock::setFixedNow(std::nullopt);
    }
};

QTEST_GUILESS_MAIN(tst_SyncRandomised)
#include "tst_SyncRandomised.moc"
