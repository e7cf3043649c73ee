/*
 * Copies one account's values out for a sheet and writes the edited values back. The account is
 * kept as an ObjectID and looked up again on each use, so editAccount has to come first; when the
 * lookup finds nothing, values gives defaults and save changes nothing.
 */
#include "transactions/sheets/EditAccountController.h"

#include "model/Account.h"
#include "platform/foundation/UserDefaults.h"

void EditAccountController::editAccount(const Account* account) {
    account_ = account ? account->objectID() : ObjectID();
}

Account* EditAccountController::account() const {
    return account_.isNull() ? nullptr : Account::findByID(account_, context_);
}

AccountSheetValues EditAccountController::values() const {
    const Account* edited = account();
    if (!edited)
        return {};
    return {edited->name(), edited->type(), edited->currencyCode(), edited->startBalance(),
            !edited->isClosed()};
}

bool EditAccountController::save(const AccountSheetValues& values) {
    Account* edited = account();
    if (!edited)
        return false;
    edited->setName(values.name);
    edited->setType(values.type);
    if (values.currencyCode != edited->currencyCode())
        edited->setCurrencyCode(values.currencyCode);
    if (values.startBalance != edited->startBalance())
        edited->setStartBalance(values.startBalance);
    bool tipIsDue = false;
    UserDefaults& defaults = UserDefaults::standard();
    // Tested before setIsClosed below, because the old closed state is what tells a fresh closing
    // from an account that was inactive already.
    if (!values.isActive && !edited->isClosed() && defaults.boolForKey(kShouldShowInactiveTipKey)) {
        defaults.setObject(false, kShouldShowInactiveTipKey);
        defaults.synchronize();
        tipIsDue = true;
    }
    edited->setIsClosed(!values.isActive);
    return tipIsDue;
}
