/*
 * Recognises the sample database and shifts its dates, so that it looks current on the given day.
 * Transactions, a lone budget and scheduled items are handled in turn, each by its own rule.
 */
#include "shell/developer/SampleData.h"

#include "model/Budget.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <QDebug>

bool SampleData::isSampleData(ObjectContext& context) {
    return Transaction::countWithPredicate(Predicate::equal(QStringLiteral("title"), kMarkerTitle),
                                           context) == 1;
}

void SampleData::performUpdateDateOnSampleData(ObjectContext& context, const Date& today) {
    qInfo().noquote() << "Adjust sample data dates";
    if (const std::optional<Date> latest = Transaction::dateOfLatestTransactionInContext(context)) {
        // One shift for all keeps the spacing in months: latest in March and today in June moves
        // each transaction three months.
        const int months = today.numberOfMonthsAfter_dl(*latest);
        if (months != 0)
            for (Transaction* transaction : Transaction::allInContext(context))
                transaction->setDate(transaction->date().monthsLater_DL(months));
    }
    const QList<Budget*> budgets = Budget::allInContext(context);
    if (budgets.size() == 1) {
        // In January 2025 the name is "2025 Budget" while the start is 1 December 2024.
        budgets.first()->setName(QStringLiteral("%1 Budget").arg(today.year_DL()));
        budgets.first()->setStartDate(today.beginningOfMonth_dl().monthsAgo_DL(1));
    }
    const QList<ScheduledItem*> items = ScheduledItem::allInContext(context);
    if (items.isEmpty())
        return;
    Date earliest = items.first()->nextDueDate();
    for (ScheduledItem* item : items)
        if (item->nextDueDate().isEarlierThan_DL(earliest))
            earliest = item->nextDueDate();
    // Items due 3 and 10 May, with today 20 May, move 17 days to 20 and 27 May.
    const qint64 days = today.numberOfDaysAfter_DL(earliest);
    for (ScheduledItem* item : items)
        item->setNextDueDate(item->nextDueDate().daysLater_DL(days));
}
