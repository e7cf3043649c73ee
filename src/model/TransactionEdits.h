#pragma once

#include <QList>

class CategoryDL;
class ObjectContext;
class Transaction;

// The few edits of transactions that accounts and categories make: a new pending transaction dated
// today, one category for a whole transaction, and folding split lines that all share one category
// back into an unsplit transaction.
class TransactionEdits {
public:
    // Dated today, uncategorised, flagged (pending), with a fresh sortKey; the caller sets the account.
    static Transaction* insertNew(ObjectContext& context);
    // The transaction becomes unsplit with `category` (none: uncategorised); its split set goes.
    static void setSingleCategory(Transaction* transaction, CategoryDL* category);
    // A split transaction whose lines all have one category (or that has one line) becomes unsplit
    // with that category; its amount stays the transaction's.
    static void simplifySplits(Transaction* transaction);
};
