#pragma once

#include "platform/text/IcuRegex.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text rules behind payee completion and the suggestions of a payee's usual category and account.
// The user's text is always taken literally: "*", "?", "%", "_" and regular-expression characters are
// ordinary characters. Letter case is ignored (accented letters included: "é" matches "É"), diacritics count.
class PayeeMatching {
public:
    static bool containsIgnoringCase(const QString& title, const QString& typed);

    // Titles equal to the payee ignoring case, optionally followed by white space; the payee's own leading
    // and trailing blanks must match. Built as "^" + the escaped payee + "\s*$".
    static IcuRegex sameTitleMatcher(const QString& payee);

    // The distinct titles, exactly as stored, shortest first; titles of equal length in text order, so the
    // answer is the same from one call to the next.
    static QStringList distinctByLength(const QStringList& titles);
};

// Counts of how often each thing (a category, an account) is used, and the most used one. Among equal
// counts the one counted first wins, so the answer follows the order in which things were counted.
template <typename T> class UsageTally {
public:
    void add(T* thing) {
        if (!thing)
            return;
        auto found = counts_.find(thing);
        if (found == counts_.end()) {
            counts_.insert(thing, 1);
            firstSeen_.append(thing);
        } else {
            ++found.value();
        }
    }
    T* mostUsed() const {
        T* best = nullptr;
        int bestCount = 0;
        for (T* thing : firstSeen_) {
            const int count = counts_.value(thing);
            if (count > bestCount) {
                best = thing;
                bestCount = count;
            }
        }
        return best;
    }

private:
    QHash<T*, int> counts_;
    QList<T*> firstSeen_;
};
