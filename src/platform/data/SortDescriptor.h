#pragma once

#include <QString>

// Order of a fetch by one key path (one attribute, possibly through to-one relationships:
// "account.name"). Text is compared as text (code point order) unless `caseInsensitive` asks for the
// user's collation ignoring case; decimals numerically; days and instants in time order.
struct SortDescriptor {
    QString keyPath;
    bool ascending = true;
    bool caseInsensitive = false;

    static SortDescriptor by(QString keyPath, bool ascending = true) {
        return SortDescriptor{std::move(keyPath), ascending, false};
    }
};
