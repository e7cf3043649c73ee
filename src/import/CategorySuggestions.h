#pragma once

#include "model/PayeeMatching.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class CategoryDL;
class ObjectContext;
class Transaction;

// The category each payee is used with most, over every transaction of the context: titles equal to the
// payee ignoring case, optionally followed by white space, each categorised part counting once. Built
// once per import for the payees the import will ask about, and kept up to date with the transactions
// the import adds, so that later lines see the earlier ones, without a fetch per line.
class CategorySuggestions {
public:
    // `payees`: every title mostUsedCategoryForName will be asked about.
    CategorySuggestions(ObjectContext& context, const QStringList& payees);

    CategoryDL* mostUsedCategoryForName(const QString& payee);

    void add(Transaction* transaction);

private:
    struct Group {
        QList<Transaction*> members;
        UsageTally<CategoryDL> tally;
    };

    // The distinct titles are read from the titles' index, without a row or record each; only the
    // categorised transactions of the payees asked about become records, in the order they were made.
    // Uncategorised transactions count nothing.
    void load();
    // The payee's key in byTitle_: a new transaction is added just after its payee was asked about, so
    // the key last made is kept.
    const QString& keyOf(const QString& title);

    ObjectContext& context_;
    QSet<QString> wanted_;
    bool loaded_ = false;
    QHash<QString, Group> byTitle_;
    std::optional<QString> lastTitle_;
    QString lastKey_;
};
