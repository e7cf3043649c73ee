/*
 * Builds a temporary database and fills it with linked model records from short text notations.
 * Construction opens the store, makes a context, may install it as the main one, and then adds
 * currencies and settings. The record makers insert into that context and leave saving to the
 * caller. Transactions written in split notation pass through one parser, which may create
 * categories on the way, and those with several parts share one routine that builds the split and
 * sums its amount.
 */
#include "support/FixtureStore.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/foundation/Assert.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <QTest>

namespace test {

// The previous main context is captured in the initialiser, before the body can replace it, so
// that the destructor can put it back.
FixtureStore::FixtureStore(const QString& currencies, MainContext main)
    : previousMainContext_(ObjectContext::mainContext()) {
    DL_ASSERT(folder.isValid(), "the fixture store's temporary folder could not be made");
    path = folder.filePath(QStringLiteral("Database.ducatelsql"));
    Error error;
    store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    if (store)
        context = store->newContext(&error);
    // A store that did not open leaves the context null as well, so this one check catches both
    // failures.
    if (!context)
        qFatal("the fixture store could not be opened: %s", qPrintable(error.localizedDescription));
    if (main == MakeMain)
        ObjectContext::setMainContext(context.get());

    // "USD:1,EUR:0.5" gives two entries. Empty entries are dropped, so a trailing comma does no
    // harm and an empty text makes no records.
    const QStringList entries = currencies.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QStringList codeAndRate = entry.trimmed().split(QLatin1Char(':'));
        DL_ASSERT(codeAndRate.size() == 2, "currencies are written \"CODE:rate\"");
        currency(codeAndRate[0], codeAndRate[1].toLatin1().constData());
    }
    // The text before the first colon of the first entry is the home currency: "USD" for
    // "USD:1,EUR:0.5".
    if (!entries.isEmpty())
        setHomeCurrency(entries.first().trimmed().section(QLatin1Char(':'), 0, 0));
}

FixtureStore::~FixtureStore() {
    // This runs before the members are destroyed, so the main context never points at this store's
    // deleted one. If a test has installed another context since, that one is left in place.
    if (ObjectContext::mainContext() == context.get())
        ObjectContext::setMainContext(previousMainContext_);
}

std::unique_ptr<ObjectContext> FixtureStore::freshContext() const {
    return store->newContext();
}

bool FixtureStore::save() {
    Error error;
    if (context->save(&error))
        return true;
    // Recording a failure does not leave the test function, so a caller that must not go on has to
    // look at the returned value.
    QTest::qFail(qPrintable(QStringLiteral("the fixture store did not save: ") + error.localizedDescription),
                 __FILE__, __LINE__);
    return false;
}

Currency* FixtureStore::currency(const QString& code, const char* rate) {
    Currency* record = Currency::insertInContext(*context);
    record->setCode(code);
    record->setName(code);
    record->setRate(dec(rate));
    return record;
}

void FixtureStore::setHomeCurrency(const QString& code) {
    Global::sharedInstanceInContext(*context)->setHomeCurrencyCode(code);
}

Account* FixtureStore::account(const QString& name, const QString& currencyCode, const char* startBalance,
                               const QString& type) {
    Account* record = Account::insertInContext(*context);
    record->setName(name);
    record->setCurrencyCode(currencyCode);
    record->setStartBalance(dec(startBalance));
    record->setType(type);
    return record;
}

CategoryGroup* FixtureStore::group(const QString& name) {
    CategoryGroup* record = CategoryGroup::insertInContext(*context);
    record->setName(name);
    return record;
}

CategoryDL* FixtureStore::category(const QString& name, CategoryGroup* group) {
    CategoryDL* record = CategoryDL::insertInContext(*context);
    record->setName(name);
    record->setGroup(group);
    return record;
}

CategoryDL* FixtureStore::categoryNamed(const QString& name) {
    // The comparison is case-sensitive, so "food" does not find "Food" and a second category is
    // made.
    for (CategoryDL* existing : CategoryDL::allInContext(*context))
        if (existing->name() == name)
            return existing;
    return category(name);
}

Transaction* FixtureStore::transaction(Account* account, const Date& date, const QString& notation,
                                       CategoryDL* category) {
    // Reading the notation can already insert categories into the context, even though the checks
    // on the parts come afterwards.
    const QList<PlainSplit> lines = parts(notation);
    DL_ASSERT(!lines.isEmpty(), "a transaction of no parts");
    // With a category given, "-30" is accepted, while "Food:-30" and "-30,-20" both fail the
    // assertion, as it would be unclear which category wins.
    DL_ASSERT(category == nullptr || (lines.size() == 1 && lines.first().category() == nullptr),
              "a category is given for a bare amount only");
    Transaction* record = Transaction::insertInContext(*context);
    record->setAccount(account);
    record->setDate(date);
    // The counter is raised first and padded to eight digits, so the first key is "12:00:00.000
    // 00000001". The padding makes text order follow creation order; without it, 10 would sort
    // before 2.
    record->setSortKey(QStringLiteral("12:00:00.000 %1").arg(++transactionsMade_, 8, 10, QLatin1Char('0')));
    if (lines.size() == 1) {
        record->setAmount(lines.first().amount());
        record->setCategory(category != nullptr ? category : lines.first().category());
        return record;
    }
    splitInto(record, lines);
    return record;
}

Transaction* FixtureStore::splitTransaction(Account* account, const Date& date,
                                            const QList<std::pair<CategoryDL*, const char*>>& lines) {
    // The "0" only gets the transaction made with its account, date and sort key; splitting it
    // then replaces the amount with the sum of the lines.
    Transaction* record = transaction(account, date, QStringLiteral("0"));
    split(record, lines);
    return record;
}

void FixtureStore::split(Transaction* transaction, const QList<std::pair<CategoryDL*, const char*>>& lines) {
    QList<PlainSplit> parts;
    for (const auto& [category, amount] : lines)
        parts.append(PlainSplit(category, dec(amount)));
    splitInto(transaction, parts);
}

void FixtureStore::splitInto(Transaction* transaction, const QList<PlainSplit>& lines) {
    // New records go into the transaction's own context rather than the fixture's. This lets the
    // function be static and also work on a transaction read through another context.
    ObjectContext& owner = *transaction->managedObjectContext();
    SplitSet* set = SplitSet::insertInContext(owner);
    set->setTransaction(transaction);
    transaction->setSplitSet(set);
    Decimal total;
    for (const PlainSplit& part : lines) {
        Split* line = Split::insertInContext(owner);
        line->setSplitSet(set);
        line->setCategory(part.category());
        line->setAmount(part.amount());
        total += part.amount();
    }
    // The amount is derived from the lines and overwrites any earlier one, so lines of -30 and -20
    // leave the transaction at -50.
    transaction->setAmount(total);
}

ScheduledItem* FixtureStore::scheduledItem(const QString& title, const char* amount, const Date& due,
                                           Account* account) {
    ScheduledItem* item = ScheduledItem::insertInContext(*context);
    item->setTitle(title);
    item->setAmount(dec(amount));
    item->setNextDueDate(due);
    item->setAccount(account);
    return item;
}

void FixtureStore::repeat(ScheduledItem* item, const QString& type, qint64 interval,
                          std::optional<qint64> endsAfter) {
    item->setRepeatType(type);
    item->setRepeatInterval(interval);
    item->setEndsAfter(endsAfter);
}

Budget* FixtureStore::budget(const Date& start, qint64 months, const QString& name) {
    Budget* record = Budget::insertInContext(*context);
    record->setName(name);
    record->setStartDate(start);
    record->setMonths(months);
    return record;
}

CategoryLimit* FixtureStore::limit(Budget* budget, CategoryDL* category, const char* amount) {
    CategoryLimit* record = CategoryLimit::insertInContext(*context);
    record->setBudget(budget);
    record->setCategory(category);
    record->setAmount(dec(amount));
    return record;
}

QList<PlainSplit> FixtureStore::parts(const QString& notation) {
    QList<PlainSplit> result;
    for (const QString& part : notation.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The last colon separates name and amount, so a name may contain colons itself:
        // "Home:Rent:-5" is the category "Home:Rent" with -5.
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        // Without a colon the index is -1, so the amount below is cut from position 0 and takes
        // the whole part: "-30" becomes an uncategorised -30. Otherwise the name is used as
        // written, including any spaces around it.
        const QString name = colon < 0 ? QStringLiteral("-") : part.left(colon);
        const QByteArray amount = part.mid(colon + 1).trimmed().toLatin1();
        result.append(
            PlainSplit(name == QLatin1String("-") ? nullptr : categoryNamed(name), dec(amount.constData())));
    }
    return result;
}

// A bare amount comes back in its long form, "-30" as "-:-30", which parts() reads the same way.
// Names are not escaped, so one containing a comma would not survive being read again.
QString FixtureStore::notation(const QList<PlainSplit>& parts) {
    QStringList items;
    for (const PlainSplit& part : parts)
        items.append((part.category() ? part.category()->name() : QStringLiteral("-")) + QLatin1Char(':') +
                     part.amount().toString());
    return items.join(QLatin1Char(','));
}

} // namespace test
