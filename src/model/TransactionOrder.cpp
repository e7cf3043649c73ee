#include "model/TransactionOrder.h"

#include <QTimeZone>

#include <limits>

namespace {
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;

// The zone's offset from UTC at the instant. Every new transaction asks for one: the zone's rules are
// looked up again only when the instant leaves the span between two of its transitions, or the zone
// changes.
int offsetFromUtcAt(const QDateTime& instant, const QTimeZone& zone) {
    struct Span {
        QByteArray zone;
        qint64 from = 0;
        qint64 until = 0; // empty: nothing kept yet
        int offset = 0;
    };
    thread_local Span kept;
    const qint64 at = instant.toMSecsSinceEpoch();
    if (at >= kept.from && at < kept.until && zone.id() == kept.zone)
        return kept.offset;
    kept.zone = zone.id();
    kept.offset = zone.offsetFromUtc(instant);
    const QTimeZone::OffsetData previous = zone.previousTransition(instant.addMSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(instant);
    kept.from =
        previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    kept.until = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    return kept.offset;
}

// UTF-16 orders a surrogate (U+D800..U+DFFF) below U+E000..U+FFFF although the code point it belongs to is
// larger; moving both ranges into code point order fixes that with one addition per differing unit.
char32_t codePointOrderWeight(char16_t unit) {
    if (unit >= 0xE000)
        return char32_t(unit) - 0x800;
    if (unit >= 0xD800)
        return char32_t(unit) + 0x2000;
    return unit;
}
} // namespace

namespace {
// Six units of 21 bits each (a weight plus one, so that 0 marks the end of the text), three to a word;
// the absent text is all zeros and the empty text sets the lowest bit, so absent < empty < any text.
template <class Text>
TransactionOrder::SortKeyPrefix prefixOfText(const Text& sortKey,
                                             char16_t (*unitAt)(const Text&, qsizetype)) {
    TransactionOrder::SortKeyPrefix prefix;
    if (sortKey.isNull())
        return prefix;
    uint64_t words[2] = {0, 0};
    for (qsizetype i = 0; i < 6 && i < sortKey.size(); ++i)
        words[i / 3] |= uint64_t(codePointOrderWeight(unitAt(sortKey, i)) + 1) << (21 * (2 - i % 3) + 1);
    prefix.high = words[0];
    prefix.low = words[1] | 1;
    return prefix;
}
} // namespace

TransactionOrder::SortKeyPrefix TransactionOrder::prefixOf(const QString& sortKey) {
    return prefixOfText<QString>(sortKey, [](const QString& text, qsizetype i) { return text[i].unicode(); });
}

TransactionOrder::SortKeyPrefix TransactionOrder::prefixOf(const SortKeyText& sortKey) {
    return prefixOfText<SortKeyText>(sortKey,
                                     [](const SortKeyText& text, qsizetype i) { return text.at(i); });
}

int TransactionOrder::compareSortKeys(const QString& a, const QString& b) {
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* left = a.constData();
    const QChar* right = b.constData();
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t l = left[i].unicode();
        const char16_t r = right[i].unicode();
        if (l != r)
            return codePointOrderWeight(l) < codePointOrderWeight(r) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool TransactionOrder::precedesInDefaultOrder(const Key& a, const Key& b) {
    if (a.date != b.date)
        return a.date > b.date;
    if (const int bySortKey = compareSortKeys(a.sortKey, b.sortKey))
        return bySortKey > 0;
    return a.rowID < b.rowID;
}

QString TransactionOrder::sortKeyAt(const QDateTime& instant, const QTimeZone& zone,
                                    const QString& randomPart) {
    if (!instant.isValid() || !zone.isValid())
        return QLatin1Char(' ') + randomPart; // as the format writes no time
    const qint64 local = instant.toMSecsSinceEpoch() + qint64(offsetFromUtcAt(instant, zone)) * 1000;
    const QTime time =
        QTime::fromMSecsSinceStartOfDay(int(((local % kMsecsPerDay) + kMsecsPerDay) % kMsecsPerDay));
    // "HH:mm:ss.zzz" written digit by digit: every new transaction gets one, and the locale's formatter
    // costs more than the rest of an import's insertion.
    char text[13];
    const auto twoDigits = [&](int at, int value) {
        text[at] = char('0' + value / 10);
        text[at + 1] = char('0' + value % 10);
    };
    twoDigits(0, time.hour());
    text[2] = ':';
    twoDigits(3, time.minute());
    text[5] = ':';
    twoDigits(6, time.second());
    text[8] = '.';
    const int msec = time.msec();
    text[9] = char('0' + msec / 100);
    twoDigits(10, msec % 100);
    text[12] = ' ';
    return QLatin1String(text, sizeof(text)) + randomPart;
}
