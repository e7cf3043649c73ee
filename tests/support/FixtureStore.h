#pragma once

#include "model/PlainSplit.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Date.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <utility>

class Account;
class Budget;
class CategoryDL;
class CategoryGroup;
class CategoryLimit;
class Currency;
class ScheduledItem;
class Transaction;

namespace test {

// Currencies several suites share, in the notation of FixtureStore's constructor.
// USD (home) 0.333, CHF 1, EUR 0.9 against a common base: 1 CHF is 0.333 USD, so rounding per line and per
// sum give different cents, and 50 CHF are 45 EUR.
inline const QString kLedgerCurrencies = QStringLiteral("USD:0.333,CHF:1,EUR:0.9");
// USD (home, rate 1) and EUR (rate 0.5: one dollar buys half a euro).
inline const QString kDollarAndEuro = QStringLiteral("USD:1,EUR:0.5");

// A fresh store of the application's schema in a temporary folder with one context on it, the main
// context while the store lives unless the test says otherwise (the one before comes back after), and
// short ways to make the
// records tests need. Records are made the way the application makes them (`insertInContext`), with the
// fields the test names; nothing is saved until the test saves.
//
// Money is decimal text ("-12.50"). A transaction's parts are written in the split notation
// "Food:-30,-:-20": one part per "name:amount", "-" for uncategorised; a single part is an unsplit
// transaction, several make a split whose amount is their sum; a bare amount ("-30") is one
// uncategorised part. Names in the notation find the category of that name, made when there is none.
class FixtureStore {
public:
    // Tests of code that must use the context it is given, never the main one, leave the main context as
    // it is (none, in a fresh test).
    enum MainContext { MakeMain, LeaveMainAlone };

    // `currencies` in the notation "USD:1,EUR:0.5": a currency record of each code with its rate, and a
    // settings record whose home currency is the first. Empty: neither.
    explicit FixtureStore(const QString& currencies = QString(), MainContext main = MakeMain);
    explicit FixtureStore(MainContext main) : FixtureStore(QString(), main) {}
    ~FixtureStore();
    FixtureStore(const FixtureStore&) = delete;
    FixtureStore& operator=(const FixtureStore&) = delete;

    QTemporaryDir folder;
    QString path; // the database file
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> context;

    // Another context on the same store, as another thread or a later launch sees it.
    std::unique_ptr<ObjectContext> freshContext() const;
    // Saves the context; a refusal fails the running test with the error's text and answers false.
    bool save();

    Currency* currency(const QString& code, const char* rate);
    // The settings record's home currency (the record is made when there is none).
    void setHomeCurrency(const QString& code);
    Account* account(const QString& name, const QString& currencyCode = QStringLiteral("USD"),
                     const char* startBalance = "0", const QString& type = QStringLiteral("checking"));
    CategoryGroup* group(const QString& name);
    // Always a new category, even where one of that name exists.
    CategoryDL* category(const QString& name, CategoryGroup* group = nullptr);
    // The first category of exactly that name, or a new one.
    CategoryDL* categoryNamed(const QString& name);

    // A transaction of the parts on the day; `category`, when given, is the category of a bare amount.
    // Transactions get sort keys in the order they are made, at noon.
    Transaction* transaction(Account* account, const Date& date, const QString& parts,
                             CategoryDL* category = nullptr);
    // A split transaction of the lines; its amount is their sum.
    Transaction* splitTransaction(Account* account, const Date& date,
                                  const QList<std::pair<CategoryDL*, const char*>>& lines);
    // Makes the transaction a split of the lines; its amount becomes their sum.
    static void split(Transaction* transaction, const QList<std::pair<CategoryDL*, const char*>>& lines);

    // A one-off item unless repeat() makes it repeat.
    ScheduledItem* scheduledItem(const QString& title, const char* amount, const Date& due, Account* account);
    static void repeat(ScheduledItem* item, const QString& type, qint64 interval,
                       std::optional<qint64> endsAfter = std::nullopt);

    Budget* budget(const Date& start, qint64 months, const QString& name = QStringLiteral("Budget"));
    CategoryLimit* limit(Budget* budget, CategoryDL* category, const char* amount);

    // The notation read into parts (categories by name, as above), and parts written back in it.
    QList<PlainSplit> parts(const QString& notation);
    static QString notation(const QList<PlainSplit>& parts);

private:
    static void splitInto(Transaction* transaction, const QList<PlainSplit>& lines);

    ObjectContext* previousMainContext_ = nullptr;
    int transactionsMade_ = 0;
};

} // namespace test
