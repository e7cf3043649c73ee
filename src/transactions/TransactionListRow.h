#pragma once

#include "model/SortKeyText.h"
#include "model/TransactionOrder.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>

#include <optional>

// What the transactions list shows of one transaction, read from the store's values without making a
// record. Relationships are held as the target's row (0 for none). The texts, the check number and the
// parts of a split are held apart, made when the row's values are read: a list of a million rows, most
// never shown, carries a pointer for them instead of their empty values.
struct TransactionListRow {
    struct Part {
        qint64 category = 0; // 0: uncategorised
        Decimal amount;
    };
    struct Details : QSharedData {
        QString title;
        QString notes;
        std::optional<qint64> checkNumber;
        // The parts of a split transaction, in the order they were made; empty for an unsplit one.
        QList<Part> splitParts;
    };

    qint64 rowID = 0;
    Date date;
    SortKeyText sortKey; // null when absent
    TransactionOrder::SortKeyPrefix sortKeyPrefix;
    Decimal amount;
    bool isFlagged = false;
    bool isImported = false;
    bool hasBankAmount = false; // ofxAmount present
    bool detailsLoaded = false; // the values after sortKey have been read (beside the flags: no padding)
    qint64 account = 0;
    qint64 category = 0;
    qint64 splitSet = 0;
    QSharedDataPointer<Details> details; // none until the values after sortKey are read
    Decimal runningBalance;              // meaningful only where the list computes running balances

    const QString& title() const { return details ? details->title : noDetails().title; }
    const QString& notes() const { return details ? details->notes : noDetails().notes; }
    std::optional<qint64> checkNumber() const { return details ? details->checkNumber : std::nullopt; }
    const QList<Part>& splitParts() const { return details ? details->splitParts : noDetails().splitParts; }
    // The details to fill in, made now when the row has none.
    Details& detailsToWrite() {
        if (!details)
            details = new Details;
        return *details;
    }

    bool isPending() const { return isFlagged && !hasBankAmount; }
    bool isNew() const { return isFlagged && hasBankAmount; }
    bool isBank() const { return isImported; }
    bool isMatched() const { return !isImported && hasBankAmount; }
    // The parts as Transaction::splits reads them: an unsplit transaction is one part (its category and
    // amount) and a split set without splits is one uncategorised part of the whole amount.
    QList<Part> parts() const {
        if (splitSet == 0)
            return {Part{category, amount}};
        if (splitParts().isEmpty())
            return {Part{0, amount}};
        return splitParts();
    }

private:
    static const Details& noDetails() {
        static const Details none;
        return none;
    }
};
