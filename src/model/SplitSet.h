/*
 * Declares the record that ties a list of splits to one transaction; the list has no setter
 * because each split sets its set.
 */
#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Split;
class Transaction;

// The split lines of one split transaction.
class SplitSet : public Entity<SplitSet> {
public:
    static constexpr const char* kEntityName = "SplitSet";
    static EntityDescription describe();

    QList<Split*> splits() const;
    Transaction* transaction() const;
    void setTransaction(Transaction* value);
};
