/*
 * Stores an account as numbered slots of a managed object and answers questions about it:
 * balances, sidebar order, validity, pending transactions and transfers. Balances are not stored
 * but computed as the start balance plus a sum over the transactions, so a change to a transaction
 * needs no update here. Instance methods work in the context that owns the account, while the
 * static ones are given a context or use the main one. Totals over several accounts are converted
 * to the home currency first. Category breakdowns and balance trends are passed on to
 * CategoryBreakdown and TrendSeries.
 */
#include "model/Account.h"

#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "model/TransferSetting.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/General.h"
#include "model/HomeCurrency.h"
#include "model/TransactionOrder.h"
#include "model/helpers/TextHelper.h"

#include <QDebug>

#include <algorithm>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    // The numbers must follow describe() exactly: a line added or moved in one list but not in the
    // other makes the accessors read and write the wrong attribute.
    kCloudID,
    kName,
    kType,
    kCurrencyCode,
    kStartBalance,
    kStartBalanceDate,
    kIsClosed,
    kIndex,
    kSortKey,
    kPlaidAccountID,
    kSpecialBank,
    kQifDateOrder,
    kCsvImportSettings,
    // Comes after the 13 attributes, which take slots 0 to 12, so it is slot 13. A new attribute
    // goes before it, here and in describe().
    kLastTransferSetting,
};
// Positions in describe()'s relationships.
enum Relationship {
    // These count from 0 through the relationships of describe() and are separate from the slots:
    // toMany takes one of these, toOne and setToOneAt take a slot.
    kRelTransactions,
    kRelScheduledItems,
    kRelToScheduledItems,
    kRelTransferSettings,
    kRelToTransferSettings,
    kRelLastTransferSetting,
};
} // namespace

EntityDescription Account::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("type"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("currencyCode"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("startBalance"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("startBalanceDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("isClosed"), AttributeType::Boolean, true, QVariant(false)},
        {QStringLiteral("index"), AttributeType::Integer, true, QVariant(qint64(0))},
        {QStringLiteral("sortKey"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("plaidAccountID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("specialBank"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("qifDateOrder"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("csvImportSettings"), AttributeType::Archived, true, QVariant()},
    };
    // Cascade runs in both directions: deleting an account also deletes scheduled items and
    // transfer settings of other accounts that point to it. The last transfer setting is only a
    // pointer to one of the settings, so its rule is Nullify.
    entity.relationships = {
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("account"), true, true,
         DeleteRule::Cascade},
        {QStringLiteral("scheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("account"), true,
         true, DeleteRule::Cascade},
        {QStringLiteral("toScheduledItems"), QStringLiteral("ScheduledItem"), QStringLiteral("toAccount"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("transferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("account"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("toTransferSettings"), QStringLiteral("TransferSetting"), QStringLiteral("toAccount"),
         true, true, DeleteRule::Cascade},
        {QStringLiteral("lastTransferSetting"), QStringLiteral("TransferSetting"),
         QStringLiteral("lastTransferSettingOfAccounts"), false, true, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new Account; };
    return entity;
}

QString Account::name() const {
    return textAt(kName);
}
void Account::setName(const QString& value) {
    setTextAt(kName, value);
}
QString Account::type() const {
    return textAt(kType);
}
void Account::setType(const QString& value) {
    setTextAt(kType, value);
}
QString Account::currencyCode() const {
    return textAt(kCurrencyCode);
}
// Changes only the code. The start balance and the transactions keep their numbers, which from
// then on are read as amounts in the new currency.
void Account::setCurrencyCode(const QString& value) {
    setTextAt(kCurrencyCode, value);
}
Decimal Account::startBalance() const {
    return decimalAt(kStartBalance);
}
void Account::setStartBalance(const Decimal& value) {
    setDecimalAt(kStartBalance, value);
}
// Gives a plain Date; effectiveStartBalanceDate reads the same slot as an optional, because there
// an unset date is a case of its own.
Date Account::startBalanceDate() const {
    return dateAt(kStartBalanceDate);
}
void Account::setStartBalanceDate(const std::optional<Date>& value) {
    setDateAt(kStartBalanceDate, value);
}
bool Account::isClosed() const {
    return boolAt(kIsClosed);
}
// Leaves the index alone: accountSort looks at this flag first, so a closed account moves below
// the open ones without renumbering.
void Account::setIsClosed(bool value) {
    setBoolAt(kIsClosed, value);
}
qint64 Account::index() const {
    return integerAt(kIndex);
}
// Sets this account's number only, so it can leave gaps or duplicates; moveToIndex is the way to
// renumber the whole list.
void Account::setIndex(qint64 value) {
    setIntegerAt(kIndex, value);
}
QString Account::sortKey() const {
    return textAt(kSortKey);
}
void Account::setSortKey(const QString& value) {
    setTextAt(kSortKey, value);
}
QString Account::plaidAccountID() const {
    return textAt(kPlaidAccountID);
}
void Account::setPlaidAccountID(const QString& value) {
    setTextAt(kPlaidAccountID, value);
}
// Optional, so that an account without a value can be told from one whose value is 0.
std::optional<qint64> Account::specialBank() const {
    return optionalIntegerAt(kSpecialBank);
}
void Account::setSpecialBank(const std::optional<qint64>& value) {
    setIntegerAt(kSpecialBank, value);
}
QString Account::qifDateOrder() const {
    return textAt(kQifDateOrder);
}
void Account::setQifDateOrder(const QString& value) {
    setTextAt(kQifDateOrder, value);
}
QVariantMap Account::csvImportSettings() const {
    return mapAt(kCsvImportSettings);
}
void Account::setCsvImportSettings(const QVariantMap& value) {
    setArchivedAt(kCsvImportSettings, value);
}
QList<Transaction*> Account::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}
QList<ScheduledItem*> Account::scheduledItems() const {
    return toMany<ScheduledItem>(kRelScheduledItems);
}
QList<ScheduledItem*> Account::toScheduledItems() const {
    return toMany<ScheduledItem>(kRelToScheduledItems);
}
QList<TransferSetting*> Account::transferSettings() const {
    return toMany<TransferSetting>(kRelTransferSettings);
}
TransferSetting* Account::lastTransferSetting() const {
    return toOne<TransferSetting>(kLastTransferSetting);
}
void Account::setLastTransferSetting(TransferSetting* value) {
    setToOneAt(kLastTransferSetting, value);
}

namespace {
const QString kTransaction = QStringLiteral("Transaction");
const QString kAmount = QStringLiteral("amount");

// Both ends are included: from 1 March to 31 March counts the transactions of both days. With
// neither end the result is a predicate that is true for everything, so callers can join it with
// && without a special case.
Predicate rangePredicate(const QString& datePath, const std::optional<Date>& from,
                         const std::optional<Date>& to) {
    // A start without an end is asked by no caller; answering it would silently drop the start.
    DL_ASSERT(!from || to, "");
    if (from && to)
        return Key(datePath) >= *from && Key(datePath) <= *to;
    if (to)
        return Key(datePath) <= *to;
    return Predicate::truePredicate();
}

Error generalError(const char* message) {
    return Error::make(DucatelGeneralError, 1, QString::fromUtf8(message));
}
} // namespace

// An account that belongs to no context fails here, so methods that query or convert can only be
// used on an account that has been inserted.
ObjectContext& Account::context() const {
    ObjectContext* owner = managedObjectContext();
    DL_ASSERT(owner != nullptr, "account without context");
    return *owner;
}

// These are the values stored in the type attribute and accepted by validateType. Their order is
// tied to the names in displayNameForType.
const QStringList& Account::typeKeys() {
    static const QStringList keys{QStringLiteral("checking"), QStringLiteral("savings"),
                                  QStringLiteral("credit_card"), QStringLiteral("cash"),
                                  QStringLiteral("other")};
    return keys;
}

// Pairs the two lists by position: "credit_card" is at 2, and so is "Credit Card". A type that is
// not in the list gives a null string, so a new type needs an entry at the same place in both.
QString Account::displayNameForType(const QString& type) {
    static const QStringList names{QStringLiteral("Checking"), QStringLiteral("Savings"),
                                   QStringLiteral("Credit Card"), QStringLiteral("Cash"),
                                   QStringLiteral("Other")};
    const qsizetype position = typeKeys().indexOf(type);
    return position < 0 ? QString() : names[position];
}

Account* Account::insertInContext(ObjectContext& context) {
    // The largest index, not the last account's in sidebar order: a closed account sorts last with
    // any index, and following it could put the new account above open ones.
    FetchRequest largest = FetchRequest::forEntity(entityName());
    // Descending order with a limit of one fetches just the account with the largest index. With
    // the indexes 0, 1 and 4 the new account gets 5; the first account of all gets 0.
    largest.sortDescriptors = {SortDescriptor::by(QStringLiteral("index"), false)};
    largest.fetchLimit = 1;
    const QList<Account*> found = context.fetch<Account>(largest);
    const qint64 next = found.isEmpty() ? 0 : found.first()->index() + 1;

    auto* account = context.insertNewObject<Account>();
    // Callers set the type; starting from a valid one means a caller that does not care (an import
    // of a file without account types) never meets "Type is invalid" at the save.
    account->setType(QStringLiteral("checking"));
    account->setIndex(next);
    // Decides the order when two accounts have the same index, and must not be null, or
    // allHaveValidIndexInContext fails.
    account->setSortKey(TextHelper::hashWithLength(8));
    // Yesterday, so that a transaction entered today falls after the start balance and
    // effectiveStartBalanceDate can keep this date.
    account->setStartBalanceDate(Date::today_DL().daysAgo_DL(1));
    account->setCurrencyCode(HomeCurrency::codeInContext(context));
    return account;
}

// Gives null when nothing matches. Duplicates are logged and left in place; the one with the
// lowest row id is returned, so that repeated calls agree on the same account.
Account* Account::withCloudID(const QString& cloudID, ObjectContext& context) {
    QList<Account*> found = findByPredicate(Key(QStringLiteral("cloudID")) == cloudID, context);
    if (found.isEmpty())
        return nullptr;
    if (found.size() > 1) {
        qWarning().noquote() << QStringLiteral("got more than one account, unexpected: %1").arg(cloudID);
        std::sort(found.begin(), found.end(),
                  [](const Account* a, const Account* b) { return a->rowID() < b->rowID(); });
    }
    return found.first();
}

// First in sidebar order, so a closed account comes back only when there is no open one. Null when
// there are no accounts.
Account* Account::first() {
    const QList<Account*> sorted = sortedAccountsInContext(mainContext());
    return sorted.isEmpty() ? nullptr : sorted.first();
}

// Case and accents make no difference: "Épargne" is taken when "epargne" exists. No account is
// left out of the count, so an account's own present name counts as taken too.
bool Account::nameAlreadyTaken(const QString& name, ObjectContext& context) {
    return countWithPredicate(Predicate::equalIgnoringCaseAndDiacritics(QStringLiteral("name"), name),
                              context) > 0;
}

QString Account::nextAvailableDefaultName(ObjectContext& context) {
    const QString base = QStringLiteral("New Account");
    if (!nameAlreadyTaken(base, context))
        return base;
    // Counting starts at 2 because the plain name stands for the first: "New Account", "New
    // Account 2", "New Account 3". A freed number is used again, and the loop ends because only
    // finitely many names are taken.
    for (int counter = 2;; ++counter) {
        const QString candidate = QStringLiteral("New Account %1").arg(counter);
        if (!nameAlreadyTaken(candidate, context))
            return candidate;
    }
}

void Account::destroy() {
    context().deleteObject(this);
}

SortDescriptor Account::sort(const QString& key) {
    return SortDescriptor::by(key, true);
}

// Open accounts come before closed ones, then the index decides. The sort key and the name only
// matter when indexes are equal, and keep the order from changing between fetches.
QList<SortDescriptor> Account::accountSort() {
    return {sort(QStringLiteral("isClosed")), sort(QStringLiteral("index")), sort(QStringLiteral("sortKey")),
            sort(QStringLiteral("name"))};
}

QList<Account*> Account::sortedAccountsInContext(ObjectContext& context) {
    FetchRequest request = FetchRequest::forEntity(entityName());
    request.sortDescriptors = accountSort();
    return context.fetch<Account>(request);
}

// Sorted by name alone; the index that the user arranged in the sidebar plays no part here.
QList<Account*> Account::sortedInactiveAccountsInContext(ObjectContext& context) {
    FetchRequest request = FetchRequest::forEntity(entityName(), Key(QStringLiteral("isClosed")) == true);
    request.sortDescriptors = {sort(QStringLiteral("name"))};
    return context.fetch<Account>(request);
}

qint64 Account::numberOfInactiveAccountsInContext(ObjectContext& context) {
    return countWithPredicate(Key(QStringLiteral("isClosed")) == true, context);
}

// The position in the sorted list, which can differ from the stored index: accounts with the
// indexes 0, 3 and 7, all open, are at 0, 1 and 2. Each call fetches and sorts the accounts, so
// avoid it in a loop. The const_cast only serves the comparison, as the list holds non-const
// pointers.
qint64 Account::realIndex() const {
    return sortedAccountsInContext(context()).indexOf(const_cast<Account*>(this));
}

bool Account::isLastNode() const {
    return realIndex() == countInContext(context()) - 1;
}

// The counterpart of realIndex. The position must be from 0 to one less than the number of
// accounts; anything else is an error of the caller and fails the assertion.
Account* Account::accountAtIndex(qint64 position, ObjectContext& context) {
    const QList<Account*> sorted = sortedAccountsInContext(context);
    if (position < 0 || position >= sorted.size()) {
        // Kept in a variable of its own because the assertion gets a bare pointer into these
        // bytes.
        const QByteArray message =
            QStringLiteral(
                "Child not found. Requested child at index %1 for Node <%2>, but there are only %3 "
                "children.")
                .arg(position)
                .arg(entityName())
                .arg(sorted.size())
                .toUtf8();
        DL_ASSERT(false, message.constData());
    }
    return sorted[position];
}

// The position is the one the account has afterwards: with A, B, C and D, moving A to 2 gives B,
// C, A, D.
void Account::moveToIndex(qint64 position) {
    QList<Account*> sorted = sortedAccountsInContext(context());
    DL_ASSERT(position >= 0 && position < sorted.size(), "index too big");
    const qsizetype own = sorted.indexOf(this);
    DL_ASSERT(own >= 0, "just making sure we encounter self");
    // Removing comes before inserting; the other way round the account would be in the list twice
    // and the later positions would be off by one.
    sorted.removeAt(own);
    sorted.insert(position, this);
    // Renumbers every account from 0, which also closes gaps and removes duplicate indexes. The
    // closed flag still sorts before the index, so an open account moved past closed ones is shown
    // above them.
    for (qsizetype i = 0; i < sorted.size(); ++i)
        sorted[i]->setIndex(i);
}

// Looks for accounts that lack an index or a sort key. Equal indexes are accepted, since the sort
// key settles them, and a context without accounts passes.
bool Account::allHaveValidIndexInContext(ObjectContext& context) {
    const Predicate invalid =
        Key(QStringLiteral("index")).isNull() || Key(QStringLiteral("sortKey")).isNull();
    return countWithPredicate(invalid, context) == 0;
}

bool Account::validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) {
    // The general checks of the entity come first, and their error is the one reported when they
    // fail.
    if (!Entity::validateValue(key, value, error))
        return false;
    // This check covers the whole context, so a single account without an index or a sort key
    // makes it fail for the others as well.
    if (key == QLatin1String("index"))
        return validateIndex(&error);
    if (key == QLatin1String("type"))
        return validateType(&error);
    return true;
}

// The error pointer may be null for callers that only want the yes or no; the same holds for
// validateType.
bool Account::validateIndex(std::optional<Error>* error) {
    if (allHaveValidIndexInContext(context()))
        return true;
    if (error != nullptr)
        reportError(*error, generalError("Node Error: Index is Invalid"));
    return false;
}

bool Account::validateType(std::optional<Error>* error) {
    const QString value = type();
    if (!value.isNull() && typeKeys().contains(value))
        return true;
    if (error != nullptr)
        reportError(*error, generalError("Type is invalid"));
    return false;
}

Currency* Account::currency() const {
    return HomeCurrency::withCode(currencyCode(), context());
}

Currency* Account::homeCurrency() const {
    return homeCurrencyInContext(context());
}

Currency* Account::homeCurrencyInContext(ObjectContext& context) {
    return HomeCurrency::inContext(context);
}

// Compares Currency objects by pointer, not by code, so it relies on the context giving the same
// object for the same currency.
bool Account::isForeign() const {
    return currency() != homeCurrency();
}

// A missing account counts as different. Each currency is looked up in the context of its own
// account and then compared by pointer, so both accounts should belong to the same context.
bool Account::hasDifferentCurrencyThanAccount(const Account* other) const {
    return other == nullptr || currency() != other->currency();
}

// Counts every transaction of the account, pending and future ones included. A start balance of
// 100 with transactions of -30 and 5 gives 75.
Decimal Account::balance() const {
    return startBalance() + context().sum(kTransaction, kAmount, Key(QStringLiteral("account")) == this);
}

Decimal Account::reconciledBalance() const {
    // Pending means flagged and without an amount from a statement. The same test is written out
    // in pendingTransactions and numberOfPendingTransactions, so change all three together.
    const Predicate pending = Key(QStringLiteral("account")) == this &&
                              Key(QStringLiteral("isFlagged")) == true &&
                              Key(QStringLiteral("ofxAmount")).isNull();
    // Takes the pending amounts back out of the balance: with a balance of 75 and a pending
    // expense of -30 the result is 105.
    return balance() - context().sum(kTransaction, kAmount, pending);
}

// Transactions on the day itself are included. The start balance is added for any day, even one
// before its own date.
Decimal Account::balanceOnDate(const Date& day) const {
    return startBalance() + totalFromDate(std::nullopt, day);
}

// A sum of movements in the account's own currency, without the start balance. An end without a
// start covers everything up to that day, and no dates at all cover everything.
Decimal Account::totalFromDate(const std::optional<Date>& from, const std::optional<Date>& to) const {
    const Predicate range = rangePredicate(QStringLiteral("date"), from, to);
    return context().sum(kTransaction, kAmount, Key(QStringLiteral("account")) == this && range);
}

Decimal Account::balanceInHomeCurrency() const {
    return HomeCurrency::convertToHome(balance(), currencyCode(), context(), "balance of an account");
}

Decimal Account::reconciledBalanceInHomeCurrency() const {
    return HomeCurrency::convertToHome(reconciledBalance(), currencyCode(), context(),
                                       "reconciled balance of an account");
}

CurrencyFormatter Account::formatterWithCents(bool cents) const {
    CurrencyFormatter formatter =
        isForeign() ? General::formatterForCurrency(currencyCode()) : General::formatterForHomeCurrency();
    // Only the displayed text loses its cents; the amount handed to the formatter stays exact.
    if (!cents)
        formatter.setMaximumFractionDigits(0);
    return formatter;
}

QString Account::balanceStringWithCents(bool cents) const {
    return formatterWithCents(cents).stringForObjectValue(QVariant::fromValue(balance()));
}

QString Account::reconciledBalanceStringWithCents(bool cents) const {
    return formatterWithCents(cents).stringForObjectValue(QVariant::fromValue(reconciledBalance()));
}

QString Account::nameWithBalance() const {
    // Both texts go into one call of arg, which fills the places in a single pass. With two
    // chained calls, a "%2" inside an account name would be replaced by the balance.
    return QStringLiteral("%1 (%2)").arg(name(), balanceStringWithCents(true));
}

// The amounts are already in the home currency, so one sum over all these accounts is enough and
// no rate is needed.
Decimal Account::totalHomeCurrencyFromDate(const std::optional<Date>& from, const std::optional<Date>& to,
                                           ObjectContext& context) {
    const QString home = HomeCurrency::codeInContext(context);
    const Predicate filter = Key(QStringLiteral("account.currencyCode")) == home &&
                             rangePredicate(QStringLiteral("date"), from, to);
    return context.sum(kTransaction, kAmount, filter);
}

Decimal Account::totalForeignCurrencyFromDate(const std::optional<Date>& from, const std::optional<Date>& to,
                                              ObjectContext& context) {
    HomeCurrency converter(context);
    // One grouped query gives each foreign account's range sum; each is converted once.
    const Predicate filter = Key(QStringLiteral("account.currencyCode")) != converter.homeCode() &&
                             rangePredicate(QStringLiteral("date"), from, to);
    const QList<GroupedSum> rows =
        context.sumGroupedBy(kTransaction, kAmount, {QStringLiteral("account")}, filter);
    Decimal total;
    for (const GroupedSum& row : rows) {
        // The query groups by one key, so the account is at position 0. The cast is valid because
        // the account relationship of a transaction leads to an Account; a row without one gives
        // null and is skipped.
        const auto* account = static_cast<const Account*>(row.keys.value(0).value<ManagedObject*>());
        if (account == nullptr)
            continue;
        // Converts with the account's currency, since a row's sum is in that currency. The one
        // converter serves all rows.
        total += converter.toHome(row.sum, account->currencyCode(), "range total of an account");
    }
    return total;
}

Decimal Account::totalFromDate(const std::optional<Date>& from, const std::optional<Date>& to,
                               ObjectContext& context) {
    return totalHomeCurrencyFromDate(from, to, context) + totalForeignCurrencyFromDate(from, to, context);
}

// Start balances count whatever their date, and nothing here leaves out closed accounts. Each is
// converted before adding, as the amounts may be in different currencies.
Decimal Account::totalStartingBalanceInContext(ObjectContext& context) {
    HomeCurrency converter(context);
    Decimal total;
    for (const Account* account : allInContext(context))
        total +=
            converter.toHome(account->startBalance(), account->currencyCode(), "start balance of an account");
    return total;
}

// Transactions up to and including the day, plus all start balances, in the home currency. Without
// a day it covers all transactions, which is how overallBalanceInContext uses it.
Decimal Account::overallBalanceOnDate(const std::optional<Date>& day, ObjectContext& context) {
    return totalFromDate(std::nullopt, day, context) + totalStartingBalanceInContext(context);
}

Decimal Account::overallBalanceInContext(ObjectContext& context) {
    return overallBalanceOnDate(std::nullopt, context);
}

QString Account::overallBalanceStringWithCents(bool cents) {
    CurrencyFormatter formatter = General::formatterForHomeCurrency();
    if (!cents)
        formatter.setMaximumFractionDigits(0);
    return formatter.stringForObjectValue(QVariant::fromValue(overallBalanceInContext(mainContext())));
}

// Sorts a copy of the list. The row id is handed over as well, so that transactions with equal
// dates and sort keys can still be told apart.
QList<Transaction*> Account::orderedTransactions() const {
    QList<Transaction*> list = transactions();
    std::sort(list.begin(), list.end(), [](const Transaction* a, const Transaction* b) {
        return TransactionOrder::precedesInDefaultOrder({a->date(), a->sortKey(), a->rowID()},
                                                        {b->date(), b->sortKey(), b->rowID()});
    });
    return list;
}

// Gives the objects by walking the relationship; numberOfPendingTransactions asks the context for
// just the count.
QList<Transaction*> Account::pendingTransactions() const {
    QList<Transaction*> pending;
    for (Transaction* transaction : transactions())
        if (transaction->isFlagged() && !transaction->ofxAmount())
            pending.append(transaction);
    return pending;
}

qint64 Account::numberOfPendingTransactions() const {
    return Transaction::countWithPredicate(Key(QStringLiteral("account")) == this &&
                                               Key(QStringLiteral("isFlagged")) == true &&
                                               Key(QStringLiteral("ofxAmount")).isNull(),
                                           context());
}

// Flagged with an amount from a statement, where pending is flagged without one. A transaction
// that is not flagged is in neither count.
qint64 Account::numberOfNewTransactions() const {
    return Transaction::countWithPredicate(Key(QStringLiteral("account")) == this &&
                                               Key(QStringLiteral("isFlagged")) == true &&
                                               Key(QStringLiteral("ofxAmount")).isNotNull(),
                                           context());
}

namespace {
// The direction picks the end: ascending gives the earliest date, descending the latest. Callers
// filter out missing dates, so that an undated transaction cannot sort to the front and be picked.
std::optional<Date> firstDate(ObjectContext& context, const Predicate& filter, bool ascending) {
    FetchRequest request = FetchRequest::forEntity(QStringLiteral("Transaction"), filter);
    request.sortDescriptors = {SortDescriptor::by(QStringLiteral("date"), ascending)};
    request.fetchLimit = 1;
    const QList<Transaction*> found = context.fetch<Transaction>(request);
    if (found.isEmpty())
        return std::nullopt;
    return found.first()->date();
}
} // namespace

std::optional<Date> Account::dateOfEarliestTransaction() const {
    return firstDate(context(),
                     Key(QStringLiteral("account")) == this && Key(QStringLiteral("date")).isNotNull(), true);
}

std::optional<Date> Account::dateOfLatestOFXTransaction() const {
    return firstDate(context(),
                     Key(QStringLiteral("account")) == this && Key(QStringLiteral("ofxAmount")).isNotNull() &&
                         Key(QStringLiteral("date")).isNotNull(),
                     false);
}

// Finds a start date that lies before the first transaction. With a stored date of 1 March and a
// first transaction on 5 March it is 1 March; with a stored date of 10 March, or none, it is 4
// March. Without dated transactions the stored date is returned as it is, which may be no date.
std::optional<Date> Account::effectiveStartBalanceDate() const {
    const std::optional<Date> start = optionalDateAt(kStartBalanceDate);
    const std::optional<Date> earliest = dateOfEarliestTransaction();
    if (!earliest)
        return start;
    if (start && start->isEarlierThan_DL(*earliest))
        return start;
    return earliest->daysAgo_DL(1);
}

bool Account::hasScheduledItems() const {
    return !scheduledItems().isEmpty() || !toScheduledItems().isEmpty();
}

// One bulleted line for each item, ending in a line break. Items of this account are marked as
// transfers only if they have a destination; items that arrive here from elsewhere are transfers
// by nature. No items give an empty text.
QString Account::displayableScheduleList() const {
    QString list;
    const QString bullet = QStringLiteral("  \u2022  %1%2\n");
    const QString transferSuffix = QStringLiteral(" (Transfer)");
    for (const ScheduledItem* item : scheduledItems())
        list += bullet.arg(item->title(), item->toAccount() != nullptr ? transferSuffix : QString());
    for (const ScheduledItem* item : toScheduledItems())
        list += bullet.arg(item->title(), transferSuffix);
    return list;
}

void Account::createTransactionWithDate(const Date& date, const QString& title, const Decimal& amount,
                                        CategoryDL* category, const QString& notes,
                                        const std::optional<qint64>& checkNumber) {
    Transaction* transaction = Transaction::insertInContext(context());
    // A new transaction has to start out pending; the code below only clears the flag and relies
    // on this state for the other account types.
    DL_ASSERT(transaction->isFlagged() && !transaction->ofxAmount(), "");
    // Transactions in a cash account are not left pending, so they count in reconciledBalance at
    // once.
    if (type() == QLatin1String("cash"))
        transaction->setIsFlagged(false);
    transaction->setDate(date);
    transaction->setTitle(title);
    transaction->setNotes(notes);
    transaction->setCheckNumber(checkNumber);
    transaction->setAmount(amount);
    transaction->setSingleCategory(category);
    transaction->setAccount(this);
}

// Records a transfer as two separate transactions: an amount of 50 becomes -50 here and 50, or its
// converted value, in the destination. It then remembers the details for the next transfer to the
// same account. The amount is in the currency of this account, and a missing date means today.
void Account::transfer(const Decimal& amount, Account* destination, CategoryDL* category,
                       const QString& title, const std::optional<Date>& date) {
    DL_ASSERT(destination != nullptr, "transfer without destination");
    const Date day = date.value_or(Date::today_DL());
    // Only a null title asks for the generated ones; a title that is empty but not null is used as
    // given.
    const bool titled = !title.isNull();
    const QString ownTitle = titled ? title : QStringLiteral("To %1").arg(destination->name());
    const QString destinationTitle = titled ? title : QStringLiteral("From %1").arg(name());
    createTransactionWithDate(day, ownTitle, amount.negate_dl(), category, QString(), std::nullopt);

    Decimal received = amount;
    if (hasDifferentCurrencyThanAccount(destination)) {
        // Without a usable currency the amount goes across as given (logged): recording nothing would
        // lose the destination's side of the transfer, and the user can correct an amount.
        received = HomeCurrency::convert(amount, currencyCode(), destination->currencyCode(), context(),
                                         "transfer amount");
    }
    destination->createTransactionWithDate(day, destinationTitle, received, category, QString(),
                                           std::nullopt);

    // There is one setting for each destination: a later transfer to the same account overwrites
    // it instead of adding another.
    TransferSetting* setting = settingForTransferTo(destination);
    if (setting == nullptr) {
        setting = context().insertNewObject<TransferSetting>();
        setting->setAccount(this);
    }
    setting->setToAccount(destination);
    // The amount as entered, in this account's currency, not the converted one the destination
    // received.
    setting->setAmount(amount);
    // A generated title is not stored, so the setting does not pin "To ..." with a name the
    // destination may lose later.
    setting->setTitle(titled ? title : QString());
    setting->setCategory(category);
    setLastTransferSetting(setting);
}

// Not a pure lookup: when several settings lead to the same destination it keeps the one with the
// lowest row id and deletes the rest. Returns null when there is none, and the caller then creates
// one.
TransferSetting* Account::settingForTransferTo(const Account* destination) {
    QList<TransferSetting*> found;
    for (TransferSetting* setting : transferSettings())
        if (setting->toAccount() == destination && !setting->isDeleted())
            found.append(setting);
    if (found.isEmpty())
        return nullptr;
    if (found.size() > 1) {
        qInfo().noquote() << QStringLiteral("detected duplicate transfer setting)");
        std::sort(found.begin(), found.end(),
                  [](const TransferSetting* a, const TransferSetting* b) { return a->rowID() < b->rowID(); });
        for (qsizetype i = 1; i < found.size(); ++i) {
            // Has to happen before the deletion, or the account would lose its last transfer
            // setting although an equivalent one is kept.
            if (lastTransferSetting() == found[i])
                setLastTransferSetting(found.first());
            context().deleteObject(found[i]);
        }
    }
    return found.first();
}

// This and the breakdown and total functions below only forward to CategoryBreakdown, so changes
// to how categories are summed belong there.
void Account::updateBreakdownTable(BreakdownTable& table, const Date& from, const Date& to,
                                   const QString& entity, ObjectContext& context) {
    CategoryBreakdown::updateBreakdownTable(table, from, to, entity, context);
}

BreakdownTable Account::fastCategorySumsFromDate(const Date& from, const Date& to, ObjectContext& context) {
    return CategoryBreakdown::fastCategorySums(from, to, context);
}

CategoryBreakdown Account::breakdownFromDate(const Date& from, const Date& to, ObjectContext& context) {
    return CategoryBreakdown::ungrouped(from, to, context);
}

// Limits the breakdown to a group, where the overload above goes through the ungrouped
// calculation.
CategoryBreakdown Account::breakdownFromDate(const Date& from, const Date& to, const CategoryGroup* group,
                                             ObjectContext& context) {
    return CategoryBreakdown::grouped(from, to, group, context);
}

BreakdownTable Account::groupBreakdown(const BreakdownTable& side, ObjectContext& context) {
    return CategoryBreakdown::groupBreakdown(side, context);
}

BreakdownTable Account::removeAllObjectsNotInGroup(const CategoryGroup* group, const BreakdownTable& side,
                                                   ObjectContext& context) {
    return CategoryBreakdown::removeAllObjectsNotInGroup(group, side, context);
}

Decimal Account::expenseTotalFromDate(const Date& from, const Date& to, ObjectContext& context) {
    return CategoryBreakdown::expenseTotal(from, to, context);
}

Decimal Account::incomeTotalFromDate(const Date& from, const Date& to, ObjectContext& context) {
    return CategoryBreakdown::incomeTotal(from, to, context);
}

// Forwards to TrendSeries, which computes the points for the given days.
QList<TrendPoint> Account::balanceTrendForMonths(const QList<Date>& days, ObjectContext& context) {
    return TrendSeries::balanceTrendForMonths(days, context);
}
