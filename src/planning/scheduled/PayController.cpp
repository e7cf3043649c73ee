/*
 * Holds the rules for paying a scheduled item as functions without state; the sheet calls them in
 * turn. The sign of the item's own amount decides between deposit and payment, and the wording,
 * the alerts and the sign check all follow from that one test. questionBeforePaying() only
 * describes a question: the caller has to ask it and heed the answer, since pay() does not check
 * the sign again.
 */
#include "planning/scheduled/PayController.h"

#include "model/Account.h"
#include "model/ScheduledItem.h"
#include "model/helpers/StringExtensions.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/DateText.h"

bool PayController::isDeposit(const ScheduledItem& item) {
    return item.amount().isIncome_dl();
}

QString PayController::verb(const ScheduledItem& item) {
    return isDeposit(item) ? QStringLiteral("Deposit") : QStringLiteral("Pay");
}

QString PayController::title(const ScheduledItem& item) {
    // Both arguments go in with one call, so a "%1" or "%2" inside the item's title stays as it is
    // instead of being replaced.
    return QStringLiteral("%1 %2").arg(verb(item), item.title());
}

QString PayController::dueDateText(const ScheduledItem& item) {
    return QStringLiteral("Due: %1").arg(DateText::shortDate(item.nextDueDate()));
}

AlertRequest PayController::emptyAmountAlert(const ScheduledItem& item) {
    const QString what = isDeposit(item) ? QStringLiteral("deposit") : QStringLiteral("payment");
    return {QStringLiteral("Please specify the amount of your %1.").arg(what),
            QStringLiteral("You must confirm the amount of your %1.").arg(what),
            {QStringLiteral("OK")},
            0,
            false};
}

// In each question the button that goes ahead comes first and Cancel second. PaySheet takes answer
// 0 as consent, so the order must stay.
std::optional<AlertRequest> PayController::questionBeforePaying(const ScheduledItem& item,
                                                                const Decimal& amount) {
    // An item without an account leaves the name empty in the text.
    const QString accountName = item.account() ? item.account()->name() : QString();
    if (!isDeposit(item) && amount.isIncome_dl()) {
        if (item.isTransfer())
            return AlertRequest{
                // The accounts are named in reverse of the item's normal direction: for a transfer
                // from Checking to Savings, a typed 50 asks about moving money from Savings to
                // Checking.
                QStringLiteral("Are you sure you want to specify a positive amount for the transfer?"),
                QStringLiteral(
                    "Specifying a positive amount will cause the transfer to occur in the opposite "
                    "direction. In this case, money will be transfered from the account \"%1\" to the "
                    "account \"%2\".")
                    .arg(item.toAccount()->name(), accountName),
                {QStringLiteral("Make the Transfer"), Alerts::kCancel},
                0,
                false};
        return AlertRequest{
            QStringLiteral("Are you sure you want to make a deposit?"),
            QStringLiteral("This scheduled transaction is a payment. Specifying a positive amount "
                           "will make a deposit into the account \"%1\".")
                .arg(accountName),
            {QStringLiteral("Make the Deposit"), Alerts::kCancel},
            0,
            false};
    }
    // The separate zero test makes sure that a zero typed for a deposit raises no question.
    // Transfers need no wording here, as PaySheet asserts that a deposit is not one.
    if (isDeposit(item) && amount.isExpense_dl() && !amount.isZero())
        return AlertRequest{
            QStringLiteral("Are you sure you want to make a payment?"),
            QStringLiteral("This scheduled transaction is a deposit. Specifying a negative amount "
                           "will make a payment from the account \"%1\".")
                .arg(accountName),
            {QStringLiteral("Make the Payment"), Alerts::kCancel},
            0,
            false};
    return std::nullopt;
}

// Rounds to cents at this last step, so callers hand over the amount unrounded: 12.344 is recorded
// as 12.34. An error from the item is passed on for the caller to show.
std::optional<Error> PayController::pay(ScheduledItem& item, const Date& date, const Decimal& amount,
                                        CategoryDL* category, const QString& notes) {
    // Blank notes clear the item's notes rather than leaving blanks behind.
    return item.payWithDate(date, amount.roundToNearestCent_dl(), category,
                            isPresent_dl(notes) ? notes : QString(), std::nullopt);
}
