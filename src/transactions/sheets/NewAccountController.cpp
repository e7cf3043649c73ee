/*
 * Builds an account from a sheet's values, and supplies the sorted currency list and the event
 * properties that go with it.
 */
#include "transactions/sheets/NewAccountController.h"

#include "model/Account.h"
#include "model/Currency.h"

#include <algorithm>

QList<Currency*> NewAccountController::currencies() const {
    QList<Currency*> list = Currency::allInContext(context_);
    const Currency* home = Currency::homeCurrencyInContext(context_);
    // Only a negative comparison counts as less, so equal currencies answer false both ways, as
    // std::sort requires.
    std::sort(list.begin(), list.end(), [home](const Currency* a, const Currency* b) {
        return a->compareWithHomeCurrencyOnTop(*b, home) < 0;
    });
    return list;
}

Account* NewAccountController::createAccount(const AccountSheetValues& values) {
    Account* account = Account::insertInContext(context_);
    account->setType(values.type);
    account->setName(values.name.isEmpty() ? Account::displayNameForType(values.type) : values.name);
    account->setCurrencyCode(values.currencyCode);
    account->setStartBalance(values.startBalance);
    return account;
}

// Reads the account and not the typed values, so a name that createAccount filled in is reported
// too.
QVariantMap NewAccountController::analyticsProperties(const Account& account) {
    return {{QStringLiteral("Name"), account.name()},
            {QStringLiteral("Type"), account.type()},
            {QStringLiteral("Currency"), account.currencyCode()}};
}
