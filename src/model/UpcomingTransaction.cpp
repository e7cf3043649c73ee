/*
 * Answers from the scheduled item; without one, the payee is a null text and isTransfer is false.
 */
#include "model/UpcomingTransaction.h"

#include "model/ScheduledItem.h"

QString UpcomingTransaction::payee() const {
    return scheduledTransaction_ == nullptr ? QString() : scheduledTransaction_->title();
}

bool UpcomingTransaction::isTransfer() const {
    return scheduledTransaction_ != nullptr && scheduledTransaction_->isTransfer();
}
