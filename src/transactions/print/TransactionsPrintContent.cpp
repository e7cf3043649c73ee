/*
 * Turns chosen rows of a transactions list into finished texts, so that laying out the printout
 * needs neither the model nor the database. Category names are read once up front, and the
 * currency formatters are made as the rows call for them.
 */
#include "transactions/print/TransactionsPrintContent.h"

#include "model/General.h"
#include "platform/data/FetchRequest.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/DateText.h"
#include "transactions/TransactionListModel.h"

#include <QHash>

namespace {
// One fetch serves the whole printout; the names are keyed by row id because the parts of a row
// hold their category as an id.
QHash<qint64, QString> categoryNames(ObjectContext& context) {
    QHash<qint64, QString> names;
    for (const ObjectContext::ValueRow& row :
         context.fetchValues(FetchRequest::forEntity(QStringLiteral("Category")), {QStringLiteral("name")}))
        names.insert(row.rowID, row.values[0].toString());
    return names;
}
} // namespace

TransactionsPrintContent TransactionsPrintContent::fromRows(const TransactionListModel& model,
                                                            const QList<int>& rows, const QString& title,
                                                            bool showBalance, ObjectContext& context) {
    TransactionsPrintContent content;
    content.title = title;
    // Decided once for all lines, so every line agrees with the column titles on whether a balance
    // is printed.
    content.hasBalance = showBalance && model.computesRunningBalances();
    const QHash<qint64, QString> names = categoryNames(context);
    const DateText dates(DateText::Form::Medium);
    QHash<QString, CurrencyFormatter> formatters;
    content.lines.reserve(rows.size());
    for (const int index : rows) {
        const TransactionListRow& row = model.rowAt(index);
        const QString code = model.currencyCodeOf(row);
        // One formatter is made per currency code: 200 rows in two currencies make two formatters.
        auto formatter = formatters.find(code);
        if (formatter == formatters.end())
            formatter = formatters.insert(code, General::printFormatterForCurrency(code));
        // A split row lists its parts' categories in part order, such as "Food, Travel". Parts
        // with category 0 or an id without a fetched name add nothing.
        QStringList categories;
        for (const TransactionListRow::Part& part : row.parts())
            if (part.category != 0 && names.contains(part.category))
                categories.append(names.value(part.category));
        content.lines.append(
            {dates.text(row.date), row.title(), categories.join(QStringLiteral(", ")),
             formatter->stringFromNumber(row.amount),
             content.hasBalance ? formatter->stringFromNumber(row.runningBalance) : QString()});
    }
    return content;
}
