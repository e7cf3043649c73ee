/*
 * Plans a finance database in memory from one seed, then writes it through the object model. The
 * constructor draws the rows in one fixed sequence, so the same seed and shape give the same plan;
 * rows refer to each other by index into the plan's lists, with -1 for none. write() makes the
 * objects in the order of those lists, so an index also finds the object made from a row, and
 * saves them all at once. writeStoreAt() and writtenStore() supply the store and context for
 * write(), the first at a given path, the second in a temporary folder kept for the run.
 */
#include "bench/support/LargeDatabase.h"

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
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/StoreSeeding.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <random>

namespace bench {

namespace {

// A kind of transaction to draw from: the category's place in kGroups, the range of its amounts
// and the payees that become titles.
struct CategorySpec {
    const char* name;
    int group;
    qint64 lowCents; // both negative for spending, positive for income
    qint64 highCents;
    int weight;         // how often it comes up
    const char* payees; // separated by '|'
};

const char* const kGroups[] = {"Home",    "Food",     "Transport", "Health",
                               "Leisure", "Shopping", "Bills",     "Income"};
// The position of "Income" in kGroups. It decides which categories count as income, and so are
// never split, and must follow when the groups are reordered.
constexpr int kIncomeGroup = 7;

// A category's position here is its index throughout the plan. The scheduled items name some by
// number (5 is Groceries, 18 Gym, 35 Salary), so an entry inserted in the middle shifts what those
// numbers mean.
const CategorySpec kCategories[] = {
    {"Rent", 0, -150000, -90000, 2, "City Apartments|Landlord"},
    {"Utilities", 0, -15000, -3000, 3, "Power Company|Water Works"},
    {"Insurance", 0, -10000, -2000, 1, "Home Insurance Co|Life Assurance"},
    {"Repairs", 0, -40000, -1000, 1, "Handyman Joe|Hardware Store"},
    {"Furniture", 0, -80000, -2000, 1, "Furniture Warehouse|Flat-Pack Store"},
    {"Groceries", 1, -15000, -500, 40, "Corner Grocery|Supermarket|Organic Market|Discount Foods"},
    {"Restaurants", 1, -12000, -1500, 12, "Trattoria Roma|Sushi Bar|The Steakhouse"},
    {"Coffee", 1, -900, -250, 25, "Bean There|Coffee Corner|Espresso Bar"},
    {"Takeaway", 1, -4000, -1000, 8, "Pizza Express|Noodle Box"},
    {"Market", 1, -5000, -300, 6, "Farmers Market|Bakery"},
    {"Fuel", 2, -9000, -3000, 8, "Gas Station|Fuel Stop"},
    {"Public Transport", 2, -8000, -200, 12, "Metro|City Bus|Railways"},
    {"Parking", 2, -2500, -200, 5, "Parking Garage|City Parking"},
    {"Car Service", 2, -90000, -10000, 1, "Auto Repair|Tyre Centre"},
    {"Taxi", 2, -6000, -800, 3, "Taxi Co|Ride Share"},
    {"Doctor", 3, -20000, -2000, 1, "Family Practice|Clinic"},
    {"Pharmacy", 3, -6000, -300, 4, "Pharmacy|Drugstore"},
    {"Dentist", 3, -60000, -5000, 1, "Dental Care"},
    {"Gym", 3, -6000, -2500, 2, "Fitness Club"},
    {"Optician", 3, -40000, -5000, 1, "Optician"},
    {"Cinema", 4, -3000, -800, 3, "Cinema Palace|Art House"},
    {"Books", 4, -4000, -500, 3, "Bookshop|Online Books"},
    {"Music", 4, -2000, -100, 2, "Music Store|Concert Hall"},
    {"Travel", 4, -300000, -10000, 2, "Airline|Hotel Booking|Rail Travel"},
    {"Hobbies", 4, -15000, -500, 3, "Craft Shop|Sports Shop"},
    {"Clothing", 5, -25000, -1500, 4, "Fashion Store|Shoe Shop"},
    {"Electronics", 5, -150000, -2000, 1, "Electronics Store|Online Shop"},
    {"Gifts", 5, -20000, -1000, 2, "Gift Shop|Florist"},
    {"Household", 5, -8000, -300, 5, "Home Store|Department Store"},
    {"Personal Care", 5, -5000, -300, 3, "Hair Salon|Beauty Shop"},
    {"Phone", 6, -8000, -2000, 2, "Mobile Carrier"},
    {"Internet", 6, -7000, -3000, 2, "Internet Provider"},
    {"Streaming", 6, -2000, -800, 3, "Video Streaming|Music Streaming"},
    {"Subscriptions", 6, -3000, -500, 2, "Newspaper|Magazine"},
    {"Bank Fees", 6, -2500, -100, 2, "Bank"},
    {"Salary", 7, 250000, 600000, 4, "Employer Inc"},
    {"Bonus", 7, 50000, 300000, 1, "Employer Inc"},
    {"Interest", 7, 10, 5000, 2, "Bank"},
    {"Refunds", 7, 500, 20000, 1, "Online Shop|Airline"},
    {"Side Income", 7, 5000, 80000, 1, "Client Payment"},
};

// The currency is an index into LargeDatabase::currencies(); the weight says how often a
// transaction falls on the account.
struct AccountSpec {
    const char* name;
    const char* type;
    int currency;
    int weight;
};

// Order matters to the scheduled transfers, which go from entry 0 (Main Checking) to entry 5
// (Savings). Both are in currency 0, so that transfer stays within one currency.
const AccountSpec kAccounts[] = {
    {"Main Checking", "checking", 0, 6},  {"Euro Checking", "checking", 1, 4},
    {"Swiss Checking", "checking", 2, 3}, {"Sterling Checking", "checking", 3, 3},
    {"Joint Checking", "checking", 0, 4}, {"Savings", "savings", 0, 1},
    {"Euro Savings", "savings", 1, 1},    {"Franc Savings", "savings", 2, 1},
    {"Holiday Fund", "savings", 3, 1},    {"Visa", "credit_card", 0, 5},
    {"Mastercard", "credit_card", 1, 4},  {"Amex", "credit_card", 0, 3},
    {"Travel Card", "credit_card", 3, 2}, {"Wallet", "cash", 0, 3},
    {"Euro Cash", "cash", 1, 2},          {"Business Checking", "checking", 0, 3},
    {"Brokerage Cash", "other", 2, 1},    {"Emergency Fund", "savings", 0, 1},
    {"Kids' Account", "savings", 1, 1},   {"Old Checking", "checking", 3, 1},
};
constexpr int kAccountSpecs = int(std::size(kAccounts));

const char* const kBudgetNames[] = {"Monthly Budget", "Yearly Budget", "Holiday Budget"};

// Reproducible on every standard library: only the engine's raw output is used, never a distribution.
class Random {
public:
    explicit Random(quint64 seed) : engine_(seed) {}
    quint64 next() { return engine_(); }
    // A bound of zero or less gives 0 and takes nothing from the engine, so such a call leaves the
    // following draws where they were.
    qint64 below(qint64 bound) { return bound <= 0 ? 0 : qint64(next() % quint64(bound)); }
    // Both ends are included. With the bounds the wrong way round the answer is just the first
    // one.
    qint64 between(qint64 low, qint64 high) { return low + below(high - low + 1); }
    bool percent(int chance) { return below(100) < chance; }
    // One of the entries, each as often as its weight says.
    template <typename Weight> int weighted(const std::vector<Weight>& weights, Weight total) {
        // Walks the weights, taking each from the pick until it falls inside one. With weights 2,
        // 3, 1 and a pick of 4: 4 is not below 2, 2 is left, 2 is below 3, so entry 1. The total
        // must be the sum of the weights; a larger one would favour the last entry.
        Weight pick = Weight(below(total));
        for (size_t i = 0; i < weights.size(); ++i) {
            if (pick < weights[i])
                return int(i);
            pick -= weights[i];
        }
        return int(weights.size()) - 1;
    }
    QString uuid() {
        // Drawn in two statements because the order in which a call's arguments are evaluated is
        // not fixed, and the result has to be the same with every compiler.
        const quint64 high = next();
        const quint64 low = next();
        // The masks set the version to 4 and the variant to the standard one, as in any random
        // UUID; the other 122 bits come from the two draws.
        QUuid id(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0fff) | 0x4000),
                 uchar(((low >> 56) & 0x3f) | 0x80), uchar(low >> 48), uchar(low >> 40), uchar(low >> 32),
                 uchar(low >> 24), uchar(low >> 16), uchar(low >> 8), uchar(low));
        return id.toString(QUuid::WithoutBraces).toUpper();
    }
    // Eight characters of digits and lower-case letters, as the program's own random parts.
    QString hash() {
        static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        QString text(8, QLatin1Char('0'));
        for (QChar& c : text)
            c = QLatin1Char(alphabet[below(36)]);
        return text;
    }
    // A time of day followed by a random part: "hh:mm:ss.zzz xxxxxxxx".
    QString sortKey() {
        // A millisecond of the day, split into padded fields so that text order is time order:
        // 45296789 becomes "12:34:56.789". It is drawn before the random part, in its own
        // statement, which keeps the sequence fixed.
        const qint64 ms = below(24 * 3600 * 1000);
        return QStringLiteral("%1:%2:%3.%4 %5")
            .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
            .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
            .arg(ms % 1000, 3, 10, QLatin1Char('0'))
            .arg(hash());
    }

private:
    std::mt19937_64 engine_;
};

QString payeeOf(const CategorySpec& spec, Random& random) {
    const QStringList payees = QString::fromLatin1(spec.payees).split(QLatin1Char('|'));
    return payees[int(random.below(payees.size()))];
}

// Rounded to whole units of currency, as people write limits.
qint64 roundedToUnits(qint64 cents) {
    // Integer division cuts toward zero, so a negative limit shrinks in size: -12345 becomes
    // -12300.
    return cents / 100 * 100;
}

} // namespace

// The first entry becomes the home currency in write(), and accounts refer to the rest by
// position. Rates are in hundredths, so 90 is written as 0.9.
const QList<LargeDatabase::CurrencyRow>& LargeDatabase::currencies() {
    static const QList<CurrencyRow> rows{{QStringLiteral("USD"), 100},
                                         {QStringLiteral("EUR"), 90},
                                         {QStringLiteral("CHF"), 95},
                                         {QStringLiteral("GBP"), 80}};
    return rows;
}

// Goes through Decimal instead of floating point, as amounts of money must not pick up binary
// rounding: 1999 becomes 19.99.
Decimal LargeDatabase::amount(qint64 cents) {
    return *Decimal(int64_t(cents)).dividedBy(Decimal(100));
}

// Each draw moves the engine on, so adding, removing or reordering one changes everything planned
// after it, even for the same seed. Figures measured before and after such a change are then of
// different data.
LargeDatabase::LargeDatabase(quint64 seed, const LargeDatabaseShape& shape) : shape_(shape) {
    Random random(seed);
    firstDay_ = Date::dateWithYear_DL(2016, 1, 1);
    // The last day before the end of the span: ten years from 1 January 2016 end on 31 December
    // 2025.
    lastDay_ = firstDay_.monthsLater_DL(12 * shape.years).daysAgo_DL(1);
    // Counts both end days, since below(days) stops at days - 1 and must still be able to reach
    // the last day.
    const qint64 days = firstDay_.toQDate().daysTo(lastDay_.toQDate()) + 1;
    databaseID_ = random.uuid();

    for (const char* name : kGroups)
        groups_.push_back({QString::fromLatin1(name), random.uuid()});
    std::vector<int> categoryWeights;
    std::vector<int> expenseCategories;
    int categoryTotal = 0;
    for (const CategorySpec& spec : kCategories) {
        // Taken before the category is appended, so the size is the index it is about to get.
        if (spec.group != kIncomeGroup)
            expenseCategories.push_back(int(categories_.size()));
        categories_.push_back(
            {QString::fromLatin1(spec.name), spec.group, spec.group == kIncomeGroup, random.uuid()});
        categoryWeights.push_back(spec.weight);
        categoryTotal += spec.weight;
    }

    std::vector<int> accountWeights;
    int accountTotal = 0;
    for (int a = 0; a < shape.accounts; ++a) {
        // More accounts than specs go round the table again with a number added: account 20 is
        // "Main Checking 2".
        const AccountSpec& spec = kAccounts[a % kAccountSpecs];
        const QString name =
            a < kAccountSpecs
                ? QString::fromUtf8(spec.name)
                : QStringLiteral("%1 %2").arg(QString::fromUtf8(spec.name)).arg(a / kAccountSpecs + 1);
        // A braced list is evaluated from left to right, so the three draws in it keep their
        // order. The balance starts the day before the history, ahead of every transaction.
        accounts_.push_back({name, QString::fromLatin1(spec.type), spec.currency, random.between(0, 500000),
                             firstDay_.daysAgo_DL(1), random.hash(), random.uuid()});
        accountWeights.push_back(spec.weight);
        accountTotal += spec.weight;
    }

    transactions_.reserve(size_t(shape.transactions));
    for (int i = 0; i < shape.transactions; ++i) {
        TransactionRow row;
        row.account = random.weighted(accountWeights, accountTotal);
        // Days are drawn independently, so the rows are in no date order; whoever reads the plan
        // has to sort them.
        row.date = firstDay_.daysLater_DL(random.below(days));
        row.sortKey = random.sortKey();
        const int category = random.weighted(categoryWeights, categoryTotal);
        const CategorySpec& spec = kCategories[category];
        row.title = payeeOf(spec, random);
        if (random.percent(10))
            row.notes = QStringLiteral("Receipt %1").arg(random.below(100000));
        // Ordered here because between() would return only its first bound if a spec listed its
        // amounts the other way round.
        row.cents =
            random.between(std::min(spec.lowCents, spec.highCents), std::max(spec.lowCents, spec.highCents));
        // Three in a hundred have no category. The drawn one stays in its own variable, as the
        // split below still goes by it.
        row.category = random.percent(3) ? -1 : category;
        if (!categories_[size_t(category)].income && random.percent(shape.splitPercent)) {
            // The first line keeps the category; the others take what is left in other spending.
            const int lineCount = random.percent(70) ? 2 : 3;
            // What the lines have yet to share. The last line takes all of it, so the lines add up
            // to the amount exactly whatever the divisions cut off: -1000 at 50 and then 30
            // percent gives -500, -150 and -350.
            qint64 left = row.cents;
            for (int l = 0; l < lineCount; ++l) {
                const qint64 cents = l + 1 == lineCount ? left : left * random.between(20, 80) / 100;
                const int lineCategory =
                    l == 0 ? category
                           : expenseCategories[size_t(random.below(qint64(expenseCategories.size())))];
                row.lines.push_back({random.percent(5) ? -1 : lineCategory, cents});
                row.lineCloudIDs.push_back(random.uuid());
                left -= cents;
            }
            // A split transaction has no category of its own; its lines carry them. write() tells
            // the two kinds apart by whether there are lines.
            row.category = -1;
            row.splitSetCloudID = random.uuid();
        }
        // Only the last 14 days can be flagged. The chance is drawn for those rows alone, which
        // still repeats from run to run because the date itself comes from the seed.
        row.flagged = row.date.toQDate().daysTo(lastDay_.toQDate()) < 14 && random.percent(50);
        // The ID is made from the row's number, so no two rows share one: row 42 gets
        // "FIT00000042". An empty ID marks a row as not imported.
        if (random.percent(shape.importedPercent))
            row.fitID = QStringLiteral("FIT%1").arg(i, 8, 10, QLatin1Char('0'));
        row.cloudID = random.uuid();
        transactions_.push_back(std::move(row));
    }
    // Monthly bills, a weekly shop, the salary and transfers into savings, due around the last day.
    const int bills[] = {0, 1, 2, 30, 31, 32, 33, 18};
    const int checking = 0;
    // With fewer than six accounts the last one stands in. With a single account this equals
    // checking, and the transfers below are left without a target.
    const int savings = shape.accounts > 5 ? 5 : shape.accounts - 1;
    for (int s = 0; s < shape.scheduledItems; ++s) {
        ScheduledRow row;
        // Every ten items hold six bills, one weekly shop, one salary and two transfers.
        const int kind = s % 10;
        // Each round of ten goes on in the bills where the last one stopped: item 13 takes (6 + 3)
        // % 8 = 1, Utilities.
        row.category = kind < 6    ? bills[(s / 10 * 6 + kind) % int(std::size(bills))]
                       : kind == 6 ? 5
                       : kind == 7 ? 35
                                   : -1;
        row.account = kind < 8 ? int(random.below(shape.accounts)) : checking;
        row.toAccount = kind < 8 || savings == checking ? -1 : savings;
        row.repeatType = kind == 6 ? QStringLiteral("Week") : QStringLiteral("Month");
        row.interval = kind == 2 ? 3 : 1;
        // From ten days overdue to thirty days ahead, so that both past and coming items exist.
        row.due = lastDay_.daysLater_DL(random.between(-10, 30));
        if (row.category >= 0) {
            const CategorySpec& spec = kCategories[row.category];
            row.title = payeeOf(spec, random);
            row.cents = random.between(std::min(spec.lowCents, spec.highCents),
                                       std::max(spec.lowCents, spec.highCents));
        } else {
            row.title = QStringLiteral("Transfer to %1")
                            .arg(savings >= 0 ? accounts_[size_t(savings)].name : QString());
            // Negative because the money leaves the item's account: 1,000 to 20,000 units, in
            // steps of ten.
            row.cents = -random.between(100, 2000) * 1000;
        }
        row.cloudID = random.uuid();
        scheduled_.push_back(std::move(row));
    }

    for (int b = 0; b < shape.budgets; ++b) {
        BudgetRow row;
        // Monthly, yearly and three-month budgets take turns; from the fourth on the name gets a
        // number, so budget 3 is "Monthly Budget 2".
        const int kind = b % 3;
        row.name = b < 3
                       ? QString::fromLatin1(kBudgetNames[kind])
                       : QStringLiteral("%1 %2").arg(QString::fromLatin1(kBudgetNames[kind])).arg(b / 3 + 1);
        row.months = kind == 0 ? 1 : kind == 1 ? 12 : 3;
        const QDate lastMonth(lastDay_.toQDate().year(), lastDay_.toQDate().month(), 1);
        // Each budget's period takes in the last day. With a history ending in December 2025, the
        // monthly one starts on 1 December, the three-month one on 1 October and the yearly one on
        // 1 January.
        row.start =
            Date::fromQDate(kind == 1 ? QDate(lastMonth.year(), 1, 1) : lastMonth.addMonths(1 - row.months));
        for (size_t c = 0; c < categories_.size(); ++c) {
            const CategorySpec& spec = kCategories[c];
            // The middle of the range times a quarter of the weight, keeping its sign: Rent gives
            // -120000 * 2 / 4 = -60000 cents a month. One limit in five is zero instead.
            const qint64 monthly = (spec.lowCents + spec.highCents) / 2 * spec.weight / 4;
            const qint64 cents = random.percent(20) ? 0 : roundedToUnits(monthly * row.months);
            row.limits.push_back({int(c), cents, random.uuid()});
        }
        row.cloudID = random.uuid();
        budgets_.push_back(std::move(row));
    }
}

// Inserts owners before the rows that point to them, then saves once. On success the records list
// the objects in plan order; on failure nothing is returned and the context is rolled back. The
// undo manager is off throughout, so the inserts can't be undone step by step.
std::optional<LargeDatabase::Records> LargeDatabase::write(ObjectContext& context, Error* error) const {
    context.undoManager().disableUndoRegistration();
    const QString cloudIDKey = QStringLiteral("cloudID");
    StoreSeeding::seedCurrencies(context);
    // Seeding comes first, so only a currency it did not provide is inserted and none is doubled.
    // The rate is set either way, which keeps conversions the same whatever the seeding chose.
    for (const CurrencyRow& row : currencies()) {
        Currency* currency = StoreSeeding::currencyWithCode(row.code, context);
        if (!currency) {
            currency = Currency::insertInContext(context);
            currency->setCode(row.code);
            currency->setName(row.code);
        }
        currency->setRate(amount(row.rateHundredths));
    }
    Global* global = Global::sharedInstanceInContext(context);
    global->setHomeCurrencyCode(currencies().first().code);
    global->setDatabaseID(databaseID_);

    QList<CategoryGroup*> groups;
    for (const GroupRow& row : groups_) {
        CategoryGroup* group = CategoryGroup::insertInContext(context);
        group->setName(row.name);
        group->setValueForKey(cloudIDKey, row.cloudID);
        groups.append(group);
    }
    Records records;
    for (const CategoryRow& row : categories_) {
        CategoryDL* category = CategoryDL::insertInContext(context);
        category->setName(row.name);
        category->setGroup(groups[row.group]);
        category->setValueForKey(cloudIDKey, row.cloudID);
        records.categories.append(category);
    }
    // Turns the plan's -1 into a null category. Limits skip this lookup because their index always
    // names a category.
    const auto categoryAt = [&](int index) { return index < 0 ? nullptr : records.categories[index]; };
    for (size_t a = 0; a < accounts_.size(); ++a) {
        const AccountRow& row = accounts_[a];
        Account* account = Account::insertInContext(context);
        account->setName(row.name);
        account->setType(row.type);
        account->setCurrencyCode(currencies()[row.currency].code);
        account->setStartBalance(amount(row.startCents));
        account->setStartBalanceDate(row.startDay);
        account->setIndex(qint64(a));
        account->setSortKey(row.sortKey);
        account->setValueForKey(cloudIDKey, row.cloudID);
        records.accounts.append(account);
    }
    records.transactions.reserve(qsizetype(transactions_.size()));
    for (const TransactionRow& row : transactions_) {
        Transaction* transaction = Transaction::insertInContext(context);
        transaction->setAccount(records.accounts[row.account]);
        transaction->setDate(row.date);
        transaction->setSortKey(row.sortKey);
        transaction->setTitle(row.title);
        // Empty notes are not set at all, leaving the attribute as the insert made it.
        if (!row.notes.isEmpty())
            transaction->setNotes(row.notes);
        transaction->setAmount(amount(row.cents));
        transaction->setIsFlagged(row.flagged);
        // An imported row gets the bank's values as copies of its own, as if it had not been
        // edited since the import.
        if (!row.fitID.isEmpty()) {
            transaction->setIsImported(true);
            transaction->setOfxFitID(row.fitID);
            transaction->setOfxAmount(amount(row.cents));
            transaction->setOfxDate(row.date);
            transaction->setOfxTitle(row.title);
        }
        transaction->setValueForKey(cloudIDKey, row.cloudID);
        if (row.lines.empty()) {
            transaction->setCategory(categoryAt(row.category));
        } else {
            SplitSet* set = SplitSet::insertInContext(context);
            set->setTransaction(transaction);
            set->setValueForKey(cloudIDKey, row.splitSetCloudID);
            // lines and lineCloudIDs run in parallel: the constructor appends to both for each
            // line.
            for (size_t l = 0; l < row.lines.size(); ++l) {
                Split* split = Split::insertInContext(context);
                split->setSplitSet(set);
                split->setCategory(categoryAt(row.lines[l].category));
                split->setAmount(amount(row.lines[l].cents));
                split->setValueForKey(cloudIDKey, row.lineCloudIDs[l]);
            }
        }
        records.transactions.append(transaction);
    }
    for (const ScheduledRow& row : scheduled_) {
        ScheduledItem* item = ScheduledItem::insertInContext(context);
        item->setTitle(row.title);
        item->setAmount(amount(row.cents));
        item->setNextDueDate(row.due);
        item->setRepeatType(row.repeatType);
        item->setRepeatInterval(row.interval);
        item->setAccount(records.accounts[row.account]);
        if (row.toAccount >= 0)
            item->setToAccount(records.accounts[row.toAccount]);
        item->setCategory(categoryAt(row.category));
        item->setValueForKey(cloudIDKey, row.cloudID);
    }
    for (const BudgetRow& row : budgets_) {
        Budget* budget = Budget::insertInContext(context);
        budget->setName(row.name);
        budget->setStartDate(row.start);
        budget->setMonths(row.months);
        budget->setValueForKey(cloudIDKey, row.cloudID);
        for (const LimitRow& limitRow : row.limits) {
            CategoryLimit* limit = CategoryLimit::insertInContext(context);
            limit->setBudget(budget);
            limit->setCategory(records.categories[limitRow.category]);
            limit->setAmount(amount(limitRow.cents));
            limit->setValueForKey(cloudIDKey, limitRow.cloudID);
        }
    }
    // Held locally because the caller may pass no error to fill.
    Error refusal;
    const bool saved = context.save(&refusal);
    // Drops the refused inserts while undo registration is still off; it is turned on again before
    // either return, so a failure doesn't leave the caller's context without undo.
    if (!saved)
        context.rollback();
    context.undoManager().enableUndoRegistration();
    if (!saved) {
        if (error)
            *error = refusal;
        return std::nullopt;
    }
    return records;
}

bool LargeDatabase::writeStoreAt(const QString& path, Error* error) const {
    // An existing file is refused, never added to, since a second plan in the same store would mix
    // with the first.
    if (QFileInfo::exists(path)) {
        if (error)
            *error = Error::make(QStringLiteral("LargeDatabase"), 1,
                                 QStringLiteral("%1 exists already").arg(path));
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    Error opening;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, ModelSchema::dataModel(), &opening);
    std::unique_ptr<ObjectContext> context = store ? store->newContext(&opening) : nullptr;
    // One check covers both failures, as a store that did not open yields no context either.
    if (!context) {
        if (error)
            *error = opening;
        return false;
    }
    // Only success is reported: the records point to objects of a context that ends with this
    // function.
    return write(*context, error).has_value();
}

// Writes each plan once and gives later callers the same store. Plans are told apart by address,
// not content, so a plan must stay alive and in place for as long as it is used here.
std::shared_ptr<PersistentStore> writtenStore(const LargeDatabase& plan) {
    struct Written {
        const LargeDatabase* plan;
        // Declared before the store because members are destroyed in reverse: the store is let go
        // first, then the folder is deleted from disk.
        std::unique_ptr<QTemporaryDir> folder;
        std::shared_ptr<PersistentStore> store;
    };
    static std::vector<Written> written;
    for (const Written& entry : written)
        if (entry.plan == &plan)
            return entry.store;
    auto folder = std::make_unique<QTemporaryDir>();
    std::shared_ptr<PersistentStore> store =
        PersistentStore::open(folder->filePath("bench.ducatelsql"), ModelSchema::dataModel(), nullptr);
    std::unique_ptr<ObjectContext> context = store ? store->newContext() : nullptr;
    // Ends the process instead of returning an error, so callers get a filled store and need no
    // check for null.
    if (!context || !plan.write(*context))
        std::abort();
    written.push_back({&plan, std::move(folder), store});
    return store;
}

} // namespace bench
