#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>

#include <optional>

class Account;
class CategoryDL;
class ObjectContext;
class TransferSetting;

// What the transfer sheet shows after an opening or a change of destination. Fields it does not name stay
// as the user left them.
struct TransferFields {
    bool setsAmount = false;
    std::optional<Decimal> amount; // with setsAmount: the amount to show, or an empty field
    Account* toAccount = nullptr;
    CategoryDL* category = nullptr;
    QString title;
    QString titlePlaceholder; // "To %@" with the destination's name
    std::optional<Date> date; // set: the date to show
};

// The state of the transfer sheet: the source (the account shown), the destination, and whether the user
// typed an amount of their own (which a change of destination then keeps). The fields are prefilled from
// the source's last transfer, and from the last transfer to a newly chosen destination. The destination is
// never the source itself: the accounts offered are the others, in sidebar order. Records are held by
// identity only while the sheet is open.
class TransferController {
public:
    explicit TransferController(ObjectContext& context) : context_(context) {}

    // The opening for the source: today's date, the fields of its last transfer (or, without one, an empty
    // amount, the first other account, the category "Transfer" (made when missing) and no title).
    TransferFields showSheet(Account* source);
    TransferFields setupFieldsWithTransferSetting(TransferSetting* setting, bool initialShow);
    // The user chose another destination; `amountText` is what the amount field shows now.
    TransferFields toAccountChanged(Account* destination, const QString& amountText);
    // The amount text as the sheet showed it after filling, to tell the user's own typing from it.
    void setPresetAmountString(const QString& text) { presetAmountString_ = text; }

    QList<Account*> destinations() const;
    Account* account() const;
    Account* toAccount() const;
    bool amountHasChanged() const { return amountHasChanged_; }
    // Whether the opening had to make the category "Transfer" (the caller saves it).
    bool didCreateCategory() const { return didCreateCategory_; }

    // Records the transfer from the source to the destination; an empty title names the accounts. False
    // (and nothing recorded) when the source or the destination is gone. The caller saves.
    bool transfer(const Decimal& amount, const QString& title, CategoryDL* category, const Date& date);
    // The sheet ended: nothing is held any more.
    void clear();

private:
    TransferSetting* usableSetting(TransferSetting* setting) const;

    ObjectContext& context_;
    ObjectID account_;
    ObjectID toAccount_;
    QString presetAmountString_;
    bool amountHasChanged_ = false;
    bool didCreateCategory_ = false;
};
