/*
 * Decides what a transfer form shows and records the transfer at the end. showSheet resets the
 * state for a source and toAccountChanged moves it to a new destination; both hand a remembered
 * setting, or null, to setupFieldsWithTransferSetting, which returns the fields to show. After
 * each filling the caller must report the amount text through setPresetAmountString, because the
 * next change of destination is compared with it.
 */
#include "transactions/sheets/TransferController.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/TransferSetting.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/NotificationCenter.h"

Account* TransferController::account() const {
    return account_.isNull() ? nullptr : Account::findByID(account_, context_);
}

Account* TransferController::toAccount() const {
    return toAccount_.isNull() ? nullptr : Account::findByID(toAccount_, context_);
}

QList<Account*> TransferController::destinations() const {
    QList<Account*> others = Account::sortedAccountsInContext(context_);
    others.removeAll(account());
    return others;
}

TransferFields TransferController::showSheet(Account* source) {
    // Set before the fields are worked out, since usableSetting and destinations both compare
    // against the source.
    account_ = source ? source->objectID() : ObjectID();
    toAccount_ = ObjectID();
    amountHasChanged_ = false;
    didCreateCategory_ = false;
    presetAmountString_.clear();
    return setupFieldsWithTransferSetting(source ? source->lastTransferSetting() : nullptr, true);
}

// A remembered transfer whose destination is gone, or is the source itself, is offered no more.
TransferSetting* TransferController::usableSetting(TransferSetting* setting) const {
    if (!setting || setting->isDeleted())
        return nullptr;
    const Account* destination = setting->toAccount();
    return destination && !destination->isDeleted() && destination != account() ? setting : nullptr;
}

TransferFields TransferController::setupFieldsWithTransferSetting(TransferSetting* setting,
                                                                  bool initialShow) {
    TransferFields fields;
    if (initialShow)
        fields.date = Date::today_DL();
    if (TransferSetting* remembered = usableSetting(setting)) {
        // Once the user has typed an amount this is false and the amount stays, while the category
        // and title are still replaced.
        fields.setsAmount = !amountHasChanged_;
        fields.amount = remembered->amount();
        toAccount_ = remembered->toAccount()->objectID();
        fields.category = remembered->category();
        fields.title = remembered->title();
    } else {
        // The amount is left unset here, which empties the field unless the user typed one.
        fields.setsAmount = !amountHasChanged_;
        // Later changes arrive with the user's choice already in toAccount_, so only the opening
        // picks the first other account.
        if (initialShow) {
            const QList<Account*> others = destinations();
            toAccount_ = others.isEmpty() ? ObjectID() : others.first()->objectID();
        }
        bool created = false;
        fields.category = TransferSetting::defaultCategoryInContext(context_, &created);
        if (created) {
            didCreateCategory_ = true;
            NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
        }
        // The date stays as the user chose it: only the opening sets it to today.
    }
    // Read back from toAccount_ whichever branch ran; with no destination the placeholder is "To "
    // without a name.
    fields.toAccount = toAccount();
    fields.titlePlaceholder =
        QStringLiteral("To %1").arg(fields.toAccount ? fields.toAccount->name() : QString());
    return fields;
}

TransferFields TransferController::toAccountChanged(Account* destination, const QString& amountText) {
    // If the form was filled with "25.00" and still reads so, the new destination may replace it;
    // "30.00" marks the amount as the user's own. The mark then holds until the next showSheet,
    // even if the old text is typed back.
    if (!amountHasChanged_ && amountText != presetAmountString_)
        amountHasChanged_ = true;
    toAccount_ = destination ? destination->objectID() : ObjectID();
    Account* source = account();
    return setupFieldsWithTransferSetting(
        source && destination ? source->settingForTransferTo(destination) : nullptr, false);
}

bool TransferController::transfer(const Decimal& amount, const QString& title, CategoryDL* category,
                                  const Date& date) {
    Account* source = account();
    Account* destination = toAccount();
    // Equal accounts are refused as well, although the offered list already leaves the source out.
    if (!source || !destination || source == destination)
        return false;
    // An empty title is passed as a null QString, so the account sees a single form of "no title".
    source->transfer(amount, destination, category, title.isEmpty() ? QString() : title, date);
    return true;
}

// The two flags keep their values here; showSheet resets them at the next opening.
void TransferController::clear() {
    account_ = ObjectID();
    toAccount_ = ObjectID();
    presetAmountString_.clear();
}
