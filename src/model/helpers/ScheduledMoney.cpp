/*
 * Compares the currencies of two accounts and adds a transaction to the object context its account
 * lives in. No save is made here, so that remains with the caller.
 */
#include "model/helpers/ScheduledMoney.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"

namespace scheduled_money {
bool haveDifferentCurrencies(const Account& first, const Account& second) {
    return first.currencyCode() != second.currencyCode();
}

void recordTransaction(Account& account, const Date& date, const QString& title, const Decimal& amount,
                       CategoryDL* category, const QString& notes, std::optional<qint64> checkNumber) {
    // The context is dereferenced unchecked: the account must already belong to one.
    Transaction* transaction = Transaction::insertInContext(*account.managedObjectContext());
    // The flag marks a transaction as pending.
    transaction->setIsFlagged(account.type() != QStringLiteral("cash"));
    transaction->setDate(date);
    transaction->setTitle(title);
    transaction->setNotes(notes);
    transaction->setCheckNumber(checkNumber);
    transaction->setAmount(amount);
    transaction->setCategory(category);
    transaction->setAccount(&account);
}
} // namespace scheduled_money
