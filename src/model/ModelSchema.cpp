#include "model/ModelSchema.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/PayeeRenameRule.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"

namespace {
// Steps after the first, in order. A store of an earlier version gains them when it is opened.
QList<DataModel::SchemaStep> laterSchemaSteps() {
    const QString transaction = QString::fromLatin1(Transaction::kEntityName);
    DataModel::SchemaStep indexes;
    indexes.version = 2;
    // Reports, balances on a day and budgets ask for transactions in a range of days, over all accounts
    // or over one; without these every such query reads the whole table.
    indexes.indexes = {{transaction, {QStringLiteral("date")}},
                       {transaction, {QStringLiteral("account"), QStringLiteral("date")}}};
    // Writing a transaction costs one entry per index. The account alone is the leading column of the
    // account-and-day index. Split sets and scheduled items are on few transactions and bank identifiers
    // on imported ones only, so only the transactions that have them are indexed; the bank identifier
    // finds the stored lines a bank file repeats, whatever their day.
    DataModel::SchemaStep cheaperWrites;
    cheaperWrites.version = 3;
    cheaperWrites.droppedIndexes = {transaction + QStringLiteral("_splitSet"),
                                    transaction + QStringLiteral("_scheduledItem")};
    cheaperWrites.indexes = {{transaction, {QStringLiteral("splitSet")}, true},
                             {transaction, {QStringLiteral("scheduledItem")}, true},
                             {transaction, {QStringLiteral("ofxFitID")}, true}};
    // A bank file's lines are found among the stored ones by the bank's day, which the person may have
    // moved the transaction's own day away from; only transactions read from a bank have one. A payee's
    // usual category is learnt from the transactions of the same title: their distinct titles are read
    // from the index, far fewer than the transactions.
    DataModel::SchemaStep bankDays;
    bankDays.version = 4;
    bankDays.indexes = {{transaction, {QStringLiteral("ofxDate")}, true},
                        {transaction, {QStringLiteral("title")}}};
    // A budget, a breakdown and a range total read a period's lines (account, category, amount, split set)
    // by their day: from an index that holds those values they never visit the table's rows, which lie
    // scattered over the file. The amount is held in its bytes' order, not the column's numeric
    // one: the index is only read, never searched by amount, and so stays valid and checkable for a
    // connection that lacks our functions (the integrity check before a backup is restored).
    DataModel::SchemaStep periodLines;
    periodLines.version = 5;
    DataModel::IndexDescription lines{transaction,
                                      {QStringLiteral("date"), QStringLiteral("account"),
                                       QStringLiteral("category"), QStringLiteral("amount"),
                                       QStringLiteral("splitSet")}};
    lines.inByteOrder = {QStringLiteral("amount")};
    periodLines.indexes = {lines};
    // An index whose keys begin a wider one answers nothing the wider one does not, and costs every
    // write of a transaction one more entry: the account alone leads the account-and-day index, the day
    // alone the index of a period's lines. A list that reads records in the order of day and row takes
    // that order from the wider index too, sorting only the rows of one day by their row. The
    // account-and-day index holds the amount (in byte order, as above) and the sort key as well: every
    // account's sum (the sidebar's balances), an account's balance on a day and what orders an account's
    // list are then read from the index alone, in its order, instead of visiting each transaction's row
    // scattered over the file; so is what orders the list of all accounts, from an index far narrower
    // than the table.
    DataModel::SchemaStep noPrefixIndexes;
    noPrefixIndexes.version = 6;
    noPrefixIndexes.droppedIndexes = {transaction + QStringLiteral("_account"),
                                      transaction + QStringLiteral("_date"),
                                      transaction + QStringLiteral("_account_date")};
    DataModel::IndexDescription accountLines{transaction,
                                             {QStringLiteral("account"), QStringLiteral("date"),
                                              QStringLiteral("amount"), QStringLiteral("sortKey")}};
    accountLines.inByteOrder = {QStringLiteral("amount")};
    noPrefixIndexes.indexes = {accountLines};
    return {indexes, cheaperWrites, bankDays, periodLines, noPrefixIndexes};
}
} // namespace

const DataModel& ModelSchema::dataModel() {
    static const DataModel model(
        {
            Account::describe(),
            Transaction::describe(),
            SplitSet::describe(),
            Split::describe(),
            CategoryDL::describe(),
            CategoryGroup::describe(),
            Budget::describe(),
            CategoryLimit::describe(),
            ScheduledItem::describe(),
            TransferSetting::describe(),
            Currency::describe(),
            Global::describe(),
            PayeeRenameRule::describe(),
        },
        laterSchemaSteps());
    return model;
}
