#pragma once

#include <QList>

class CategoryDL;
class Transaction;

// The open pane's transactions for the export: the category shown (none for "Uncategorized") and its
// transactions oldest first.
struct BreakdownTransactionsExport {
    CategoryDL* category = nullptr;
    QList<Transaction*> transactions;
};
