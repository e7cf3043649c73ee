#include "model/TransactionOrder.h"

#include <QTimeZone>

namespace {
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

TransactionOrder::SortKeyPrefix TransactionOrder::prefixOf(const QString& sortKey) {
    // Six units of 21 bits each (a weight plus one, so that 0 marks the end of the text), three to a word;
    // the absent text is all zeros and the empty text sets the lowest bit, so absent < empty < any text.
    SortKeyPrefix prefix;
    if (sortKey.isNull())
        return prefix;
    uint64_t words[2] = {0, 0};
    for (qsizetype i = 0; i < 6 && i < sortKey.size(); ++i)
        words[i / 3] |= uint64_t(codePointOrderWeight(sortKey[i].unicode()) + 1) << (21 * (2 - i % 3) + 1);
    prefix.high = words[0];
    prefix.low = words[1] | 1;
    return prefix;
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
    const QTime time = instant.toTimeZone(zone).time();
    if (!time.isValid())
        return QLatin1Char(' ') + randomPart; // as the format writes no time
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
