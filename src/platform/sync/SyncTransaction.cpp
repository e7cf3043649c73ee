/*
 * Begins a transaction on construction and rolls it back on destruction unless it was committed;
 * callers check began() before writing.
 */
#include "platform/sync/SyncTransaction.h"

SyncTransaction::SyncTransaction(SyncStoreConnection& store) : store_(store) {
    began_ = store_.beginTransaction();
}

SyncTransaction::~SyncTransaction() {
    rollback();
}

bool SyncTransaction::commit() {
    // A failed commit leaves done_ false, so the destructor still rolls back.
    done_ = store_.commitTransaction();
    return done_;
}

void SyncTransaction::rollback() {
    if (began_ && !done_)
        store_.rollbackTransaction();
    done_ = true;
}
