#include "planning/scheduled/UpcomingTransactionsController.h"

#include "model/Account.h"
#include "model/HomeCurrency.h"
#include "model/ScheduledItem.h"
#include "platform/foundation/DLDateFormatter.h"

UpcomingTransactionsController::UpcomingTransactionsController(ObjectContext& context) : context_(context) {}

Account* UpcomingTransactionsController::account() const {
    return account_ ? Account::findByID(*account_, context_) : nullptr;
}

void UpcomingTransactionsController::showForAccount(Account* account) {
    const Date end = Date::today_DL().monthsLater_DL(kMonthsAhead);
    if (account != nullptr) {
        account_ = account->objectID();
        upcomingTransactions_ =
            ScheduledItem::upcomingTransactionsForAccount(account, end, account->balance(), context_);
        title_ = QStringLiteral("Projection for %1").arg(account->name());
        balanceCurrencyCode_ = account->currencyCode();
    } else {
        account_.reset();
        upcomingTransactions_ = ScheduledItem::upcomingTransactionsUntil(
            end, Account::overallBalanceInContext(context_), context_);
        title_ = QStringLiteral("Projection for %1").arg(QStringLiteral("All Accounts"));
        balanceCurrencyCode_ = HomeCurrency::codeInContext(context_);
    }
}

QString UpcomingTransactionsController::friendlyDate(const Date& date, const Date& today) {
    switch (date.numberOfDaysAfter_DL(today)) {
    case -1:
        return QStringLiteral("Yesterday");
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        break;
    }
    DLDateFormatter formatter;
    formatter.setDateStyle(DLDateFormatter::Style::Medium);
    return formatter.stringFromDate(date);
}

QString UpcomingTransactionsController::friendlyDate(const Date& date) {
    return friendlyDate(date, Date::today_DL());
}
