/*
 * Checks how transaction sort keys are ordered, how a key is made from an instant and a time zone,
 * and the running balances built on that order. Pairs of keys go through the plain text
 * comparison, the one helped by prefixes and the compact form a list row keeps, and these must
 * agree. For balances, rows in any order are wrapped in an ascending view, RunningBalances walks
 * it, and the results land at the rows' original positions. They are held against figures worked
 * out by hand and against a slow sum taken straight from the definition.
 */
#include "model/RunningBalances.h"
#include "model/SortKeyText.h"
#include "model/TransactionOrder.h"

#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <vector>

using test::dec;

namespace {
Date day(int y, int m, int d) {
    return Date::dateWithYear_DL(y, m, d);
}

struct Row {
    Date date;
    QString sortKey; // null when absent
    // A row without an amount adds nothing to the sum but still gets a balance of its own.
    std::optional<Decimal> amount;
};

// The rows in ascending order, as a list kept sorted hands them to the running balances.
class AscendingRows {
public:
    // Keeps references to both lists, so they must outlive this object. The balances list must
    // already have one slot per row, since setBalance assigns by index.
    AscendingRows(const QList<Row>& rows, QList<Decimal>& balances) : rows_(rows), balances_(balances) {
        // The original index travels with each entry, because sorting moves the entries while
        // amounts, full keys and balances are still looked up by row.
        for (qsizetype i = 0; i < rows.size(); ++i)
            order_.push_back(
                {rows[i].date.toMSecsSinceEpoch(), TransactionOrder::prefixOf(rows[i].sortKey), i});
        // Rows with the same day and key compare as equal and std::sort may leave them in either
        // order, so no expected balance may depend on which comes first.
        std::sort(order_.begin(), order_.end(), [this](const Entry& a, const Entry& b) {
            if (a.day != b.day)
                return a.day < b.day;
            // The full texts go along with the prefixes for keys that the prefixes alone cannot
            // tell apart.
            return TransactionOrder::compareSortKeys(a.prefix, rows_[a.row].sortKey, b.prefix,
                                                     rows_[b.row].sortKey) < 0;
        });
    }
    size_t size() const { return order_.size(); }
    int64_t day(size_t position) const { return order_[position].day; }
    const TransactionOrder::SortKeyPrefix& prefix(size_t position) const { return order_[position].prefix; }
    const QString& sortKey(size_t position) const { return rows_[order_[position].row].sortKey; }
    // Points into rows_ instead of at a copy, so the pointer holds only while that list is
    // unchanged. Null stands for a missing amount.
    const Decimal* amount(size_t position) const {
        const std::optional<Decimal>& amount = rows_[order_[position].row].amount;
        return amount ? &*amount : nullptr;
    }
    void setBalance(size_t position, const Decimal& balance) { balances_[order_[position].row] = balance; }

private:
    struct Entry {
        int64_t day;
        TransactionOrder::SortKeyPrefix prefix;
        qsizetype row;
    };
    const QList<Row>& rows_;
    QList<Decimal>& balances_;
    std::vector<Entry> order_;
};

// The balance after each row, in the order of `rows` (which may be in any order).
QList<Decimal> balancesOf(const Decimal& start, const QList<Row>& rows) {
    // Sized up front because the ascending view writes each result through its reference, at the
    // index the row has in the input.
    QList<Decimal> balances(rows.size());
    AscendingRows ascending(rows, balances);
    RunningBalances::computeInOrder(start, ascending);
    return balances;
}

// The balance of one row as the store sums it: every row of an earlier day or of the same day with a
// smaller sortKey (an absent key is smaller than nothing), plus the row's own amount.
Decimal balanceByDefinition(const Decimal& start, const QList<Row>& rows, qsizetype index) {
    // Looks at the whole list for one row and needs no sorting, which keeps it independent of the
    // code it checks. The row never counts as earlier than itself, as its key is not smaller than
    // its own, so its amount enters once, in the return.
    const Row& self = rows[index];
    Decimal sum = start;
    for (const Row& other : rows) {
        // A null key on either side rules out the same-day case: such a row is not counted for
        // others of its day, nor are they counted for it. Equal keys leave each other out as well.
        const bool sameDayEarlier = other.date == self.date && !other.sortKey.isNull() &&
                                    !self.sortKey.isNull() &&
                                    TransactionOrder::compareSortKeys(other.sortKey, self.sortKey) < 0;
        if (other.date < self.date || sameDayEarlier)
            sum += other.amount.value_or(Decimal());
    }
    return sum + self.amount.value_or(Decimal());
}
} // namespace

class TestTransactionOrder : public QObject {
    Q_OBJECT
private slots:
    void sortKeysCompareInCodePointOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("later time of day") << "14:03:27.125 aaaaaaaa"
                                           << "09:59:59.999 zzzzzzzz" << 1;
        QTest::newRow("random tail breaks the tie") << "10:00:00.000 abc"
                                                    << "10:00:00.000 abd" << -1;
        QTest::newRow("equal") << "10:00:00.000 x"
                               << "10:00:00.000 x" << 0;
        QTest::newRow("prefix is smaller") << "10:00"
                                           << "10:00:00" << -1;
        QTest::newRow("case counts, upper first") << "B"
                                                  << "a" << -1;
        // The first string is null and the second is empty but not null. They are two different
        // keys, so the null state has to survive wherever a key is kept.
        QTest::newRow("absent before empty") << QString() << QString("") << -1;
        QTest::newRow("absent equals absent") << QString() << QString() << 0;
        // UTF-16 would put U+1F600 (a surrogate pair) before U+FF21; code point order, like UTF-8 bytes,
        // puts it after.
        QTest::newRow("beyond the basic plane")
            << QString::fromUtf8("\xF0\x9F\x98\x80") << QString(QChar(0xFF21)) << 1;
        // The colon is 0x3A and the semicolon 0x3B, so the last character alone decides.
        QTest::newRow("differ at the sixth unit") << "10:00:"
                                                  << "10:00;" << -1;
        QTest::newRow("equal long keys") << "23:59:59.999 zzzzzzzz"
                                         << "23:59:59.999 zzzzzzzz" << 0;
        QTest::newRow("empty before text") << ""
                                           << "0" << -1;
        // U+10000 is D800 DC00 in UTF-16, and D800 is below E000 although the code point is above
        // U+E000. The shared x moves the difference past the first character.
        QTest::newRow("surrogate after private use")
            << QString::fromUtf8("x\xF0\x90\x80\x80") << QString::fromUtf8("x\xEE\x80\x80") << 1;
        // U+00E9 is above z at U+007A. Its first UTF-8 byte is C3, which would count as negative
        // if bytes were compared as signed.
        QTest::newRow("beyond ASCII within Latin-1") << QString::fromUtf8("10:00 \xC3\xA9") << "10:00 z" << 1;
        // 25 characters against 21, of which the first 21 are equal, so the length decides.
        QTest::newRow("a key too long to hold inline") << "23:59:59.999 zzzzzzzzzzzz"
                                                       << "23:59:59.999 zzzzzzzz" << 1;
        // The low bytes are 00 and FF, so comparing those alone would turn the answer round.
        QTest::newRow("first character beyond Latin-1") << QString(QChar(0x100)) << QString(QChar(0xFF)) << 1;
    }
    void sortKeysCompareInCodePointOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        // Expects exactly -1, 0 or 1, not just the right sign. Swapping the arguments must flip
        // the result, which a sort relies on for a consistent order.
        QCOMPARE(TransactionOrder::compareSortKeys(a, b), expected);
        QCOMPARE(TransactionOrder::compareSortKeys(b, a), -expected);
        const auto prefixA = TransactionOrder::prefixOf(a);
        const auto prefixB = TransactionOrder::prefixOf(b);
        QCOMPARE(TransactionOrder::compareSortKeys(prefixA, a, prefixB, b), expected);
        QCOMPARE(TransactionOrder::compareSortKeys(prefixB, b, prefixA, a), -expected);
        // As a list row keeps them, inline or on the heap, the keys compare the same and read back whole.
        const SortKeyText keptA(a);
        const SortKeyText keptB(b);
        QCOMPARE(SortKeyText::compare(keptA, keptB), expected);
        QCOMPARE(SortKeyText::compare(keptB, keptA), -expected);
        QCOMPARE(TransactionOrder::compareSortKeys(prefixA, keptA, prefixB, keptB), expected);
        for (const auto& [kept, text] : {std::pair{keptA, a}, std::pair{keptB, b}}) {
            QCOMPARE(kept.toString(), text);
            QCOMPARE(kept.toString().isNull(), text.isNull());
            // Copy assignment and move construction both run for each key, because a key on the
            // heap has memory to duplicate or hand over where an inline one has none.
            SortKeyText copied;
            copied = kept;
            SortKeyText moved(std::move(copied));
            QCOMPARE(moved.toString(), text);
            QCOMPARE(moved.isNull(), text.isNull());
            // Read from the bytes the store keeps, a key is the same key with the same prefix.
            if (!text.isNull()) {
                // The view passed to fromStoredText points into this array, so the bytes need a
                // named variable that lives through the read.
                const QByteArray stored = text.toUtf8();
                const SortKeyText read =
                    SortKeyText::fromStoredText(std::string_view(stored.constData(), size_t(stored.size())));
                QCOMPARE(read.toString(), text);
                QCOMPARE(read.isNull(), false);
                QCOMPARE(SortKeyText::compare(read, kept), 0);
                QVERIFY(TransactionOrder::prefixOf(read) == TransactionOrder::prefixOf(text));
            }
            QVERIFY(TransactionOrder::prefixOf(kept) == TransactionOrder::prefixOf(text));
        }
        // The store compares UTF-8 bytes; both orders must agree.
        if (!a.isNull() && !b.isNull()) {
            // QByteArray promises only the sign of its result, so it is reduced to -1, 0 or 1
            // first. Absent keys stay out because null and empty both turn into zero bytes and
            // would compare as equal.
            const int bytes = a.toUtf8().compare(b.toUtf8());
            QCOMPARE((bytes > 0) - (bytes < 0), expected);
        }
    }

    void defaultOrderIsNewestDayThenLargerSortKey() {
        using Key = TransactionOrder::Key;
        QList<Key> keys = {
            {day(2024, 3, 1), "09:00:00.000 aaaaaaaa", 1}, {day(2024, 3, 2), "08:00:00.000 aaaaaaaa", 2},
            {day(2024, 3, 1), "17:30:00.000 aaaaaaaa", 3}, {day(2024, 3, 1), QString(), 4},
            {day(2024, 3, 1), "17:30:00.000 aaaaaaaa", 5},
        };
        // Row 2 leads by its day, although its time is the earliest given. Within 1 March larger
        // keys come first, so 17:30 precedes 09:00 and the absent key of row 4 is last. Rows 3 and
        // 5 tie on both, and the smaller rowID goes first.
        std::sort(keys.begin(), keys.end(), TransactionOrder::precedesInDefaultOrder);
        QList<int64_t> rows;
        for (const Key& key : keys)
            rows << key.rowID;
        QCOMPARE(rows, (QList<int64_t>{2, 3, 5, 1, 4}));
    }

    void sortKeyHasTheLocalTimeOfDay() {
        const QDateTime instant(QDate(2024, 6, 30), QTime(23, 15, 7, 45), Qt::UTC);
        // Berlin is two hours ahead in June, so 23:15 UTC becomes 01:15 on the next day. The key
        // holds only the time, and 45 milliseconds are padded to 045.
        const QString key = TransactionOrder::sortKeyAt(instant, QTimeZone("Europe/Berlin"), "k3y9x0ab");
        QCOMPARE(key, QString("01:15:07.045 k3y9x0ab"));
        const QTimeZone utc("UTC");
        QCOMPARE(TransactionOrder::sortKeyAt(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC), utc, "a"),
                 QString("00:00:00.000 a"));
        QCOMPARE(TransactionOrder::sortKeyAt(QDateTime(QDate(2024, 1, 1), QTime(23, 59, 59, 999), Qt::UTC),
                                             utc, "b"),
                 QString("23:59:59.999 b"));
        QCOMPARE(TransactionOrder::sortKeyAt(QDateTime(QDate(2024, 1, 1), QTime(10, 9, 8, 100), Qt::UTC), utc,
                                             "c"),
                 QString("10:09:08.100 c"));
    }

    // One instant after another across a zone's clock changes, and from one zone to another: each key
    // has the local time of its own instant.
    void sortKeysFollowClockChanges() {
        const QTimeZone berlin("Europe/Berlin");
        const QTimeZone stJohns("America/St_Johns");
        const QTimeZone utc("UTC");
        const auto at = [](int month, int day, int hour, int minute, int second, int msec) {
            return QDateTime(QDate(2024, month, day), QTime(hour, minute, second, msec), Qt::UTC);
        };
        // The order of the steps matters: they cross a change, go back before it, and then switch
        // zones at one and the same instant, so anything carried over from the previous call would
        // show. In October the later instant gets the smaller key, 02:00 after 02:59:59.999,
        // because the hour repeats.
        const struct {
            QDateTime instant;
            const QTimeZone& zone;
            QString key;
        } steps[] = {
            {at(3, 31, 0, 59, 59, 999), berlin, "01:59:59.999 x"}, // the last instant of winter time
            {at(3, 31, 1, 0, 0, 0), berlin, "03:00:00.000 x"},     // summer time from here
            {at(3, 31, 0, 59, 59, 999), berlin, "01:59:59.999 x"}, // and back before it
            {at(10, 27, 0, 59, 59, 999), berlin, "02:59:59.999 x"},
            {at(10, 27, 1, 0, 0, 0), berlin, "02:00:00.000 x"},
            {at(10, 27, 1, 0, 0, 0), utc, "01:00:00.000 x"},
            {at(10, 27, 1, 0, 0, 0), stJohns, "22:30:00.000 x"}, // half an hour off, the day before
            {at(6, 30, 23, 15, 7, 45), berlin, "01:15:07.045 x"},
        };
        for (const auto& step : steps)
            QCOMPARE(TransactionOrder::sortKeyAt(step.instant, step.zone, "x"), step.key);
        // An invalid instant has no time to print, but the separating space and the tail remain.
        QCOMPARE(TransactionOrder::sortKeyAt(QDateTime(), utc, "x"), QString(" x"));
    }

    void runningBalancesOfSameDayFollowSortKeys() {
        const Date d = day(2024, 5, 10);
        const QList<Row> rows = {
            {d, "08:00:00.000 bbbbbbbb", dec("-20")},
            {d, "18:00:00.000 aaaaaaaa", dec("-5.5")},
            {day(2024, 5, 11), "01:00:00.000 cccccccc", dec("100")},
        };
        // The day counts before the key: 01:00 on 11 May still comes after 18:00 on 10 May, giving
        // 974.5 + 100 = 1074.5.
        const QList<Decimal> balances = balancesOf(dec("1000"), rows);
        QCOMPARE(balances, (QList<Decimal>{dec("980"), dec("974.5"), dec("1074.5")}));
    }

    void runningBalancesTiesLeaveEachOtherOut() {
        const Date d = day(2024, 5, 10);
        const QList<Row> rows = {
            {d, "10:00:00.000 same0000", dec("-1")},
            {d, "10:00:00.000 same0000", dec("-2")},
            {d, QString(), dec("-4")},
            {d, "11:00:00.000 later000", std::nullopt},
            {d.daysLater_DL(1), QString(), dec("8")},
        };
        // The two equal keys each see only their own amount, and so does the absent key with -4.
        // The 11:00 row has no amount and sums the smaller keys, -1 - 2 = -3. The next day takes
        // in everything: -1 - 2 - 4 + 8 = 1.
        const QList<Decimal> balances = balancesOf(dec("0"), rows);
        QCOMPARE(balances, (QList<Decimal>{dec("-1"), dec("-2"), dec("-4"), dec("-3"), dec("1")}));
    }

    void runningBalancesAgreeWithThePerRowSum() {
        // The fixed seed repeats the same rows on each run, so a failure can be reproduced.
        QRandomGenerator random(20240510);
        const QStringList keys = {QString(), "09:00:00.000 a", "09:00:00.000 b", "12:00:00.000 a",
                                  "23:59:59.999 z"};
        for (int round = 0; round < 50; ++round) {
            QList<Row> rows;
            // The upper bound is excluded, so a round has 0 to 29 rows and an empty list is
            // allowed. Four days times five keys make just 20 combinations, which makes ties
            // frequent.
            const int count = random.bounded(0, 30);
            for (int i = 0; i < count; ++i) {
                const int cents = random.bounded(-100000, 100000);
                std::optional<Decimal> amount = Decimal(cents) * dec("0.01");
                if (random.bounded(10) == 0)
                    amount.reset();
                rows.append({day(2024, 1, 1).daysLater_DL(random.bounded(4)),
                             keys[random.bounded(keys.size())], amount});
            }
            const Decimal start = dec("12.34");
            const QList<Decimal> balances = balancesOf(start, rows);
            QCOMPARE(balances.size(), rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i)
                QCOMPARE(balances[i], balanceByDefinition(start, rows, i));
        }
    }
};

// Runs without creating an application object, so tests added here cannot count on one.
QTEST_APPLESS_MAIN(TestTransactionOrder)
#include "tst_TransactionOrder.moc"
