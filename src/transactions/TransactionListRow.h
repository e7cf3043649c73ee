#pragma once

#include "model/SortKeyText.h"
#include "model/TransactionOrder.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

// What the transactions list shows of one transaction, read from the store's values without making a
// record. Relationships are held as the target's row (0 for none).
struct TransactionListRow {
    struct Part {
        qint64 category = 0; // 0: uncategorised
        Decimal amount;
    };

    qint64 rowID = 0;
    Date date;
    SortKeyText sortKey; // null when absent
    TransactionOrder::SortKeyPrefix sortKeyPrefix;
    Decimal amount;
    QString title;
    QString notes;
    std::optional<qint64> checkNumber;
    bool isFlagged = false;
    bool isImported = false;
    bool hasBankAmount = false; // ofxAmount present
    bool detailsLoaded = false; // the values after sortKey have been read (beside the flags: no padding)
    qint64 account = 0;
    qint64 category = 0;
    qint64 splitSet = 0;
    // The parts of a split transaction, in the order they were made; empty for an unsplit one.
    QList<Part> splitParts;
    Decimal runningBalance; // meaningful only where the list computes running balances

    bool isPending() const { return isFlagged && !hasBankAmount; }
    bool isNew() const { return isFlagged && hasBankAmount; }
    bool isBank() const { return isImported; }
    bool isMatched() const { return !isImported && hasBankAmount; }
    // The parts as Transaction::splits reads them: an unsplit transaction is one part (its category and
    // amount) and a split set without splits is one uncategorised part of the whole amount.
    QList<Part> parts() const {
        if (splitSet == 0)
            return {Part{category, amount}};
        if (splitParts.isEmpty())
            return {Part{0, amount}};
        return splitParts;
    }
};
