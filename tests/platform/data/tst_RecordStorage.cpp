/*
 * Checks SlotValues and RepeatedTexts. SlotValues is driven beside a std::map that gets the same
 * changes, and the two must agree slot by slot; an invalid QVariant stands for an empty slot.
 * Fixed rows cover chosen orders of filling and emptying, random changes cover many more, and the
 * sharing state of QString shows whether values are let go. RepeatedTexts is fed UTF-8 bytes row
 * by row and must return equal text, from one shared buffer when a text repeats in its slot.
 */
#include "platform/data/RepeatedTexts.h"
#include "platform/data/SlotValues.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>

namespace {
// Every slot of `values` against what a plain map of the same changes holds.
void compareWithReference(const SlotValues& values, const std::map<int, QVariant>& reference) {
    // The walk covers all slots up to kMaxSlots, not just those in the map, so a value that landed
    // in a wrong slot is found too.
    for (int slot = 0; slot < SlotValues::kMaxSlots; ++slot) {
        const auto expected = reference.find(slot);
        if (expected == reference.end()) {
            QVERIFY2(!values.holds(slot) && !values.at(slot).isValid(), qPrintable(QString::number(slot)));
        } else {
            QVERIFY2(values.holds(slot), qPrintable(QString::number(slot)));
            QCOMPARE(values.at(slot), expected->second);
        }
    }
}

// One call in four, on average, gives an invalid QVariant, which empties a slot when passed to
// exchange(). The others give a 64-bit number, a text or a list, so values with and without shared
// heap data get moved about.
QVariant valueFor(QRandomGenerator& random) {
    switch (random.bounded(4)) {
    case 0:
        return {};
    case 1:
        return QVariant(qint64(random.generate64()));
    case 2:
        return QVariant(QString::number(random.generate()).repeated(int(random.bounded(1, 5))));
    default:
        return QVariant(QVariantList{QString::number(random.generate()), qint64(random.bounded(100))});
    }
}
} // namespace

class tst_RecordStorage : public QObject {
    Q_OBJECT
private slots:
    void slotsGainAndLoseValuesInAnyOrder_data();
    void slotsGainAndLoseValuesInAnyOrder();
    void manyChangesKeepEverySlotAsAPlainMapWould();
    void valuesAreReleasedWhenEmptiedReplacedAndDestroyed();
    void repeatedTextsAreSharedAndEveryTextReadsAsWritten();
};

void tst_RecordStorage::slotsGainAndLoseValuesInAnyOrder_data() {
    // The slots in a row must differ, since each is expected to be empty before it is filled.
    QTest::addColumn<QList<int>>("filled");  // set in this order, each to a value of its own
    QTest::addColumn<QList<int>>("emptied"); // then emptied in this order
    QTest::addColumn<int>("everySlotHeld");  // a place held for each of so many slots, or none
    QTest::newRow("ascending, as a row is read") << QList<int>{0, 1, 2, 5, 18} << QList<int>{} << 0;
    QTest::newRow("descending") << QList<int>{18, 5, 2, 1, 0} << QList<int>{2} << 0;
    QTest::newRow("into the gaps") << QList<int>{0, 10, 20, 5, 15, 1, 19} << QList<int>{0, 20, 10} << 21;
    QTest::newRow("the last slot a record can have") << QList<int>{63, 0, 62, 31} << QList<int>{63, 0} << 64;
    QTest::newRow("emptied to nothing") << QList<int>{3, 4} << QList<int>{3, 4} << 0;
    QTest::newRow("emptied to nothing, every slot held") << QList<int>{3, 4} << QList<int>{4, 3} << 8;
}

void tst_RecordStorage::slotsGainAndLoseValuesInAnyOrder() {
    QFETCH(QList<int>, filled);
    QFETCH(QList<int>, emptied);
    QFETCH(int, everySlotHeld);
    SlotValues values;
    if (everySlotHeld > 0)
        values.holdEverySlot(everySlotHeld);
    std::map<int, QVariant> reference;
    for (int slot : filled) {
        const QVariant value(QStringLiteral("value of %1").arg(slot));
        QVERIFY(!values.exchange(slot, value).isValid());
        reference[slot] = value;
        compareWithReference(values, reference);
    }
    for (int slot : emptied) {
        QCOMPARE(values.exchange(slot, QVariant()), reference[slot]);
        reference.erase(slot);
        compareWithReference(values, reference);
    }
    // A replaced value answers the one it replaces; slots no record has read as empty.
    for (const auto& [slot, value] : std::map<int, QVariant>(reference)) {
        QCOMPARE(values.exchange(slot, QVariant(qint64(slot))), value);
        reference[slot] = QVariant(qint64(slot));
    }
    // Slot 7 is in no data row, so this fills an empty slot each time; with eight slots held it is
    // the last of them.
    values.set(7, QVariant(true));
    reference[7] = QVariant(true);
    compareWithReference(values, reference);
    // Slots outside 0 to kMaxSlots - 1 may be read and give an invalid value.
    QVERIFY(!values.at(-1).isValid());
    QVERIFY(!values.at(SlotValues::kMaxSlots).isValid());
    QVERIFY(!values.at(1000).isValid());
}

void tst_RecordStorage::manyChangesKeepEverySlotAsAPlainMapWould() {
    QRandomGenerator random(39);
    for (int record = 0; record < 50; ++record) {
        SlotValues values;
        std::map<int, QVariant> reference;
        const int slotCount = int(random.bounded(1, SlotValues::kMaxSlots + 1));
        // About a third of the records start with their slots held, a third from a gathered row
        // and a third empty; all then go through the same kind of changes.
        if (random.bounded(3) == 0) {
            values.holdEverySlot(slotCount);
        } else if (random.bounded(2) == 0) {
            // Read from a row first: some slots empty, some values absent in the row.
            SlotValues::Gathering gathered;
            for (int slot = 0; slot < slotCount; ++slot) {
                if (random.bounded(2) == 0)
                    continue;
                const QVariant value = valueFor(random);
                // Invalid values are added as well, but the map leaves them out: after take() such
                // a slot must read as not held.
                gathered.add(slot, value);
                if (value.isValid())
                    reference[slot] = value;
            }
            values.take(gathered);
            compareWithReference(values, reference);
        }
        for (int change = 0; change < 200; ++change) {
            const int slot = int(random.bounded(slotCount));
            const QVariant value = valueFor(random);
            const auto before = reference.find(slot);
            const QVariant expectedOld = before == reference.end() ? QVariant() : before->second;
            QCOMPARE(values.exchange(slot, value), expectedOld);
            if (value.isValid())
                reference[slot] = value;
            else
                reference.erase(slot);
        }
        // Each exchange checked only the slot it touched; this full pass finds damage done to the
        // others.
        compareWithReference(values, reference);
    }
}

void tst_RecordStorage::valuesAreReleasedWhenEmptiedReplacedAndDestroyed() {
    // A string held nowhere else is detached again once every value that shared it is gone; a value
    // copied or lost while others move up or down would keep it shared.
    QString emptied = QStringLiteral("emptied ").repeated(4);
    // repeated() builds a heap string with a single owner. A bare literal would not do, as its
    // static data never counts as detached.
    QString replaced = QStringLiteral("replaced ").repeated(4);
    QString destroyed = QStringLiteral("destroyed ").repeated(4);
    {
        SlotValues values;
        // Values arrive for slots 9, 4, 1 and 6, so they go in front of others and then, with 6,
        // between 4 and 9. Slots 6 and 9 share one string, which must stay shared until both are
        // gone.
        values.set(9, QVariant(destroyed));
        values.set(4, QVariant(emptied));
        values.set(1, QVariant(replaced)); // the others move up twice
        values.set(6, QVariant(destroyed));
        QVERIFY(!emptied.isDetached() && !replaced.isDetached() && !destroyed.isDetached());
        values.set(4, QVariant()); // slots 6 and 9 move down
        QVERIFY(emptied.isDetached());
        values.set(1, QVariant(qint64(1)));
        QVERIFY(replaced.isDetached());
        QCOMPARE(values.at(6).toString(), destroyed);
        QCOMPARE(values.at(9).toString(), destroyed);
        // The same release is asked of an object with places held: slot 2 is emptied by hand, slot
        // 11 is left to the destructor.
        SlotValues everySlot;
        everySlot.holdEverySlot(12);
        everySlot.set(11, QVariant(destroyed));
        everySlot.set(2, QVariant(emptied));
        everySlot.set(2, QVariant());
        // Values added but never passed to take() must be released with the Gathering itself.
        SlotValues::Gathering neverTaken;
        neverTaken.add(0, QVariant(emptied));
        neverTaken.add(3, QVariant(replaced));
    }
    QVERIFY(destroyed.isDetached());
    QVERIFY(emptied.isDetached() && replaced.isDetached());
}

void tst_RecordStorage::repeatedTextsAreSharedAndEveryTextReadsAsWritten() {
    // Payees that repeat in slot 2, identities that never do in slot 0, notes sometimes empty in slot 3.
    const QStringList payees{QStringLiteral("Bakery"), QStringLiteral("Café Größe"), QStringLiteral("")};
    RepeatedTexts texts;
    QHash<QString, const QChar*> firstCopy;
    for (int row = 0; row < 2000; ++row) {
        const QString identity = QStringLiteral("ID-%1").arg(row);
        // text() gets a view into this array, which therefore has to outlive the call.
        const QByteArray identityBytes = identity.toUtf8();
        QCOMPARE(texts.text(0, std::string_view(identityBytes.constData(), size_t(identityBytes.size()))),
                 identity);
        const QString& payee = payees[row % payees.size()];
        const QByteArray payeeBytes = payee.toUtf8();
        const QString read =
            texts.text(2, std::string_view(payeeBytes.constData(), size_t(payeeBytes.size())));
        QCOMPARE(read, payee);
        // QCOMPARE treats null and empty strings as equal, so nullness is checked apart; it must
        // match what QString::fromUtf8 makes of the same bytes.
        QCOMPARE(read.isNull(), QString::fromUtf8(payeeBytes).isNull());
        if (!payee.isEmpty()) {
            // The first row with a payee records the buffer's address and later ones must return
            // it: rows 0, 3 and 6 all read "Bakery" from one buffer.
            const QChar* copy = firstCopy.value(payee, nullptr);
            if (copy == nullptr)
                firstCopy.insert(payee, read.constData());
            else
                QCOMPARE(read.constData(), copy); // one copy for every row
        }
        const QString note = row % 7 == 0 ? QString() : QStringLiteral("note %1").arg(row);
        const QByteArray noteBytes = note.toUtf8();
        QCOMPARE(texts.text(3, std::string_view(noteBytes.constData(), size_t(noteBytes.size()))), note);
    }
}

QTEST_GUILESS_MAIN(tst_RecordStorage)
#include "tst_RecordStorage.moc"
