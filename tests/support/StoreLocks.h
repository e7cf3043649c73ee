#pragma once

#include <QString>

namespace test {

// Whether this process still holds the read lock that SQLite keeps on an open store's file, seen
// through a descriptor of its own with open-file-description locks (which, unlike SQLite's, conflict
// with the locks of the same process). Closing a descriptor of the file gives up every lock the process
// holds on it, so this one stays open until the looker goes: let it go only once the store is gone.
class StoreLocks {
public:
    explicit StoreLocks(const QString& storePath);
    ~StoreLocks();
    StoreLocks(const StoreLocks&) = delete;
    StoreLocks& operator=(const StoreLocks&) = delete;

    bool readLockHeld() const;

private:
    int descriptor_ = -1;
};

} // namespace test
