#pragma once

#include <QList>
#include <QString>

class ObjectContext;
class TransactionListModel;

// What a transactions printout shows, as finished texts in print order: the title, and one line per
// transaction (its day, payee, category names, amount and, when printed, running balance). Amounts are
// written by the print formatter of the transaction's account's currency (negatives in parentheses).
struct TransactionsPrintContent {
    struct Line {
        QString date;
        QString payee;
        QString categories;
        QString amount;
        QString balance;
        bool operator==(const Line& other) const = default;
    };

    QString title;
    QList<Line> lines;
    bool hasBalance = false;

    // The listed rows of the model (indexes in its display order), read from the values the list holds. The
    // balance is printed only where the list computes running balances (an account list).
    static TransactionsPrintContent fromRows(const TransactionListModel& model, const QList<int>& rows,
                                             const QString& title, bool showBalance, ObjectContext& context);
};
