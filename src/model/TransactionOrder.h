#pragma once

#include "model/SortKeyText.h"
#include "platform/foundation/Date.h"

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>

// The default order of transactions: the newest day first and, within a day, the larger sortKey first.
// A sortKey begins with the local time of day at which the transaction was created, so within a day the
// one created latest comes first whatever the day of creation; its random tail settles exact ties.
//
// sortKeys compare as text in code point order, which is the order SQLite's BINARY collation gives UTF-8
// text: a list sorted here and the same list sorted by the store agree row for row, even for keys that a
// foreign device wrote with characters outside the Basic Multilingual Plane. An absent sortKey sorts before
// every text, as NULL does in the store. Rows equal in day and sortKey come in ascending store row id, as
// the store returns them, so the order is total and repeatable.
class TransactionOrder {
public:
    struct Key {
        Date date;
        QString sortKey; // a null QString is an absent sortKey
        int64_t rowID = 0;
    };

    // YES when a comes before b in the default order: date descending, sortKey descending, row id ascending.
    static bool precedesInDefaultOrder(const Key& a, const Key& b);

    // Text comparison in code point order; an absent (null) text is smaller than any text, the empty one
    // included.
    static int compareSortKeys(const QString& a, const QString& b);

    // The first code units of a sortKey packed so that comparing two prefixes as integers gives the order of
    // compareSortKeys whenever they differ; equal prefixes leave the decision to the whole texts. Sorting
    // many rows compares these first and so rarely touches the texts themselves.
    struct SortKeyPrefix {
        uint64_t high = 0;
        uint64_t low = 0;
        auto operator<=>(const SortKeyPrefix&) const = default;
    };
    static SortKeyPrefix prefixOf(const QString& sortKey);
    static SortKeyPrefix prefixOf(const SortKeyText& sortKey);
    // compareSortKeys of two texts whose prefixes are given.
    static int compareSortKeys(const SortKeyPrefix& aPrefix, const QString& a, const SortKeyPrefix& bPrefix,
                               const QString& b) {
        if (aPrefix != bPrefix)
            return aPrefix < bPrefix ? -1 : 1;
        return compareSortKeys(a, b);
    }
    static int compareSortKeys(const SortKeyPrefix& aPrefix, const SortKeyText& a,
                               const SortKeyPrefix& bPrefix, const SortKeyText& b) {
        if (aPrefix != bPrefix)
            return aPrefix < bPrefix ? -1 : 1;
        return SortKeyText::compare(a, b);
    }

    // "HH:mm:ss.SSS" of the instant in the given zone, a blank and the random part.
    static QString sortKeyAt(const QDateTime& instant, const QTimeZone& zone, const QString& randomPart);
};
