/*
 * Works out what a group of transactions has in common and applies one set of changes to all of
 * them. The values are compared through QVariants that valueOf builds by key, an invalid one
 * standing for no value. takeSelection must come before selectedTransactions or apply, which look
 * the stored identities up again at each call. The static methods work on the list they are given
 * and need no selection.
 */
#include "transactions/sheets/BatchEditController.h"

#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/NotificationCenter.h"

namespace {
// Null text becomes an invalid value while empty text stays a valid one, so the two do not count
// as equal. The category is stored as a ManagedObject pointer, and readers must take it out as
// that type before casting it down.
QVariant valueOf(const Transaction* transaction, const QString& key) {
    const auto text = [](const QString& value) { return value.isNull() ? QVariant() : QVariant(value); };
    if (key == QLatin1String("amount"))
        return QVariant::fromValue(transaction->amount());
    if (key == QLatin1String("date"))
        return QVariant::fromValue(transaction->date());
    if (key == QLatin1String("title"))
        return text(transaction->title());
    if (key == QLatin1String("notes"))
        return text(transaction->notes());
    if (key == QLatin1String("flag"))
        return text(transaction->flag());
    DL_ASSERT(key == QLatin1String("category"), "a key the batch edit knows");
    // A split transaction has no category of its own.
    CategoryDL* category = transaction->category();
    return category ? QVariant::fromValue(static_cast<ManagedObject*>(category)) : QVariant();
}

// Decimal, Date and object pointers are compared as their own types, objects by identity. What
// remains is text; the type check before has already told no value from some text.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<Decimal>())
        return a.value<Decimal>() == b.value<Decimal>();
    if (a.metaType() == QMetaType::fromType<Date>())
        return a.value<Date>() == b.value<Date>();
    if (a.metaType() == QMetaType::fromType<ManagedObject*>())
        return a.value<ManagedObject*>() == b.value<ManagedObject*>();
    return a.toString() == b.toString();
}
} // namespace

void BatchEditController::takeSelection(const QList<Transaction*>& transactions) {
    selected_.clear();
    for (const Transaction* transaction : transactions)
        selected_.append(transaction->objectID());
}

// A transaction that can no longer be found is left out, so the answer can be shorter than the
// selection taken, or empty.
QList<Transaction*> BatchEditController::selectedTransactions() const {
    QList<Transaction*> transactions;
    for (const ObjectID& id : selected_)
        if (Transaction* transaction = Transaction::findByID(id, context_))
            transactions.append(transaction);
    return transactions;
}

// Stops at the first transaction that makes the list mixed. An empty list counts as User.
BatchEditController::Origin BatchEditController::originOf(const QList<Transaction*>& transactions) {
    bool user = false;
    bool bank = false;
    for (const Transaction* transaction : transactions) {
        (transaction->isUser() ? user : bank) = true;
        if (user && bank)
            return Origin::Mixed;
    }
    return bank ? Origin::Bank : Origin::User;
}

// Amounts 5, 5 and 7 give an invalid value; 5, 5 and 5 give 5. A missing first value settles it at
// once, since the answer is invalid whether the others have one or not.
QVariant BatchEditController::commonValueForKey(const QString& key, const QList<Transaction*>& transactions) {
    DL_ASSERT(!transactions.isEmpty(), "the common value of no transaction");
    const QVariant first = valueOf(transactions.first(), key);
    if (!first.isValid())
        return {};
    for (const Transaction* transaction : transactions)
        if (!sameValue(valueOf(transaction, key), first))
            return {};
    return first;
}

// Starts from the first value and replaces it by strictly smaller ones. Amounts compare with their
// sign: of 3, -12 and 7 the smallest is -12.
QVariant BatchEditController::smallestValueForKey(const QString& key,
                                                  const QList<Transaction*>& transactions) {
    DL_ASSERT(!transactions.isEmpty(), "the smallest value of no transaction");
    DL_ASSERT(key == QLatin1String("date") || key == QLatin1String("amount"), "an ordered key");
    QVariant smallest = valueOf(transactions.first(), key);
    for (const Transaction* transaction : transactions) {
        const QVariant value = valueOf(transaction, key);
        const bool smaller = key == QLatin1String("date")
                                 ? value.value<Date>() < smallest.value<Date>()
                                 : value.value<Decimal>() < smallest.value<Decimal>();
        if (smaller)
            smallest = value;
    }
    return smallest;
}

// Text other than the two known flags gives no flag; that includes the empty text an invalid
// common value turns into.
std::optional<BatchEditController::Flag> BatchEditController::flagOf(const QString& flag) {
    if (flag == QLatin1String("pending"))
        return Flag::Pending;
    if (flag == QLatin1String("new"))
        return Flag::New;
    return std::nullopt;
}

QList<Transaction*> BatchEditController::apply(const Changes& changes) {
    const QList<Transaction*> transactions = selectedTransactions();
    for (Transaction* transaction : transactions)
        if (changes.date)
            transaction->setDate(*changes.date);
    for (Transaction* transaction : transactions)
        if (changes.title)
            transaction->setTitle(*changes.title);
    for (Transaction* transaction : transactions)
        if (changes.amount)
            transaction->safelyChangeAmountTo(*changes.amount);
    for (Transaction* transaction : transactions)
        if (changes.notes)
            transaction->setNotes(*changes.notes);
    if (changes.setsCategory)
        for (Transaction* transaction : transactions) {
            transaction->setSingleCategory(changes.category);
            NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
        }
    // A bank line the user has edited counts as reviewed.
    if (changes.date || changes.title || changes.amount || changes.notes || changes.setsCategory)
        for (Transaction* transaction : transactions)
            if (transaction->isNew())
                transaction->setIsFlagged(false);
    // The chosen flag comes after the reviewed step so that it has the last word: a new bank line
    // given a payee and the flag New is first unflagged, then flagged again.
    if (changes.flag) {
        const Origin origin = originOf(transactions);
        switch (*changes.flag) {
        case Flag::None:
            for (Transaction* transaction : transactions)
                transaction->setIsFlagged(false);
            break;
        case Flag::Pending:
            // Pending and New are both set by setIsFlagged(true), so the flag's meaning rests on
            // the origin. That is why each is tied to one origin and a mixed selection can take
            // neither.
            DL_ASSERT(origin == Origin::User, "only transactions entered by the user can be pending");
            for (Transaction* transaction : transactions)
                transaction->setIsFlagged(true);
            break;
        case Flag::New:
            DL_ASSERT(origin == Origin::Bank, "only bank transactions can be new");
            for (Transaction* transaction : transactions)
                transaction->setIsFlagged(true);
            break;
        }
    }
    return transactions;
}
