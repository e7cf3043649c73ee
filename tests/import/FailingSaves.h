#pragma once

#include "platform/data/ChangeObserver.h"
#include "platform/foundation/Error.h"

namespace test {

// As the store's change observer: fails the saves whose turn it is (`failing` of them, counted from 1 at
// failAt) as a full disk would, and lets every other through.
struct FailingSaves : ChangeObserver {
    int failAt = 0;
    int failing = 1;
    int calls = 0;
    bool captureChanges(ObjectContext&, const QList<CapturedChange>&, Error* error) override {
        ++calls;
        if (calls < failAt || calls >= failAt + failing)
            return true;
        if (error)
            *error = Error::make(QStringLiteral("test"), 1, QStringLiteral("the disk is full"));
        return false;
    }
};

} // namespace test
