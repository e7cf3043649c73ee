#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"
#include "widgets/Alerts.h"

#include <QString>

#include <optional>

class CategoryDL;
class ScheduledItem;

// What the pay sheet decides before it records a payment, and the recording itself: the verb ("Pay" or
// "Deposit") and title, the refusal of an empty amount, the question asked when the typed amount's sign is
// against the item's kind (a payment typed as money in, a deposit as money out, a transfer backwards), and
// paying, which records the transactions (both sides of a transfer, the destination's converted) and moves
// the item on or ends it. No widgets.
class PayController {
public:
    static bool isDeposit(const ScheduledItem& item);
    static QString verb(const ScheduledItem& item);
    static QString title(const ScheduledItem& item);
    // "Due: %@" with the due date in the short date style.
    static QString dueDateText(const ScheduledItem& item);

    static AlertRequest emptyAmountAlert(const ScheduledItem& item);
    // The question to ask before recording that amount, or nothing when its sign fits the item.
    static std::optional<AlertRequest> questionBeforePaying(const ScheduledItem& item, const Decimal& amount);

    // Records the occurrence; nothing is recorded when the answer is an error.
    static std::optional<Error> pay(ScheduledItem& item, const Date& date, const Decimal& amount,
                                    CategoryDL* category, const QString& notes);
};
