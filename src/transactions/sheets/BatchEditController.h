#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class CategoryDL;
class ObjectContext;
class Transaction;

// Changes several transactions at once: what the batch edit sheet shows is the value every selected
// transaction shares, and what it applies is only the fields the user ticked, to each of them. The
// selection is held (by identity) only while the sheet is open.
class BatchEditController {
public:
    // Where the selected transactions come from: all entered by the user, all from bank data (imported or
    // matched), or both.
    enum class Origin { User, Bank, Mixed };
    enum class Flag { None, New, Pending };

    // The ticked fields and their values; an unset field is left alone.
    struct Changes {
        std::optional<Date> date;
        std::optional<QString> title;
        std::optional<Decimal> amount;
        std::optional<QString> notes;
        bool setsCategory = false;
        CategoryDL* category = nullptr; // with setsCategory: the category, or none (uncategorised)
        std::optional<Flag> flag;
    };

    explicit BatchEditController(ObjectContext& context) : context_(context) {}

    void takeSelection(const QList<Transaction*>& transactions);
    QList<Transaction*> selectedTransactions() const;
    void forgetSelection() { selected_.clear(); }

    static Origin originOf(const QList<Transaction*>& transactions);
    // The value of "amount", "category", "date", "title", "notes" or "flag" that every transaction
    // shares, or an invalid value when any differs or the shared value is none. The list is not empty.
    static QVariant commonValueForKey(const QString& key, const QList<Transaction*>& transactions);
    // The smallest value of the key over the list (the earliest date), by the values' own order.
    static QVariant smallestValueForKey(const QString& key, const QList<Transaction*>& transactions);
    static std::optional<Flag> flagOf(const QString& flag);

    // Applies the changes to every selected transaction, in the order date, payee, amount (split parts
    // kept adding up), notes, category (replacing any split), then marks the edited bank lines reviewed
    // and sets the flag. Answers the transactions changed. The caller saves.
    QList<Transaction*> apply(const Changes& changes);

private:
    ObjectContext& context_;
    QList<ObjectID> selected_;
};
