#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class Account;
class CategoryDL;
class ObjectContext;
class PersistentStore;
class Transaction;

namespace bench {

// How large the generated database is; the defaults are a store used for ten years.
struct LargeDatabaseShape {
    int accounts = 20;
    int transactions = 100000;
    int years = 10;
    int splitPercent = 10;    // of the transactions, split in two or three lines
    int importedPercent = 50; // of the transactions, read from a bank file (bank fields and FIT ID)
    int scheduledItems = 30;
    int budgets = 3;
};

// The database of a person who has used the program for years: accounts in four currencies,
// transactions spread over the years in forty categories of eight groups (one in ten split), scheduled
// payments and transfers, budgets with a limit for every category. It is made first as plain rows, the
// plan, so that a benchmark's raw floor can write and query exactly the same data, then written through
// the object graph. The same seed and shape give the same rows, identifiers and sort keys, so the same
// file content.
//
// Amounts are whole cents; rates are hundredths against a common base (rate = rateHundredths / 100),
// the first currency (USD) being the home currency.
class LargeDatabase {
public:
    struct CurrencyRow {
        QString code;
        int rateHundredths;
    };
    struct GroupRow {
        QString name;
        QString cloudID;
    };
    struct CategoryRow {
        QString name;
        int group; // index into groups
        bool income;
        QString cloudID;
    };
    struct AccountRow {
        QString name;
        QString type;
        int currency; // index into currencies()
        qint64 startCents;
        Date startDay;
        QString sortKey;
        QString cloudID;
    };
    struct LineRow {
        int category; // index into categories, -1: uncategorised
        qint64 cents;
    };
    struct TransactionRow {
        int account;
        Date date;
        QString sortKey;
        QString title;
        QString notes;              // one in ten has a note
        qint64 cents;               // the sum of the lines when split
        int category;               // -1: uncategorised or split
        std::vector<LineRow> lines; // empty: not split
        bool flagged;               // the newest few are still to be reviewed
        QString fitID;              // empty: entered by hand; else imported, the bank's fields as the row's
        QString cloudID;
        QString splitSetCloudID;
        std::vector<QString> lineCloudIDs;
    };
    struct ScheduledRow {
        QString title;
        qint64 cents;
        Date due;
        QString repeatType; // "Month" or "Week"
        int interval;
        int account;
        int toAccount; // -1: a payment, not a transfer
        int category;  // -1: none
        QString cloudID;
    };
    struct LimitRow {
        int category;
        qint64 cents; // expense limits negative, income targets positive, 0 for no limit
        QString cloudID;
    };
    struct BudgetRow {
        QString name;
        Date start;
        int months;
        std::vector<LimitRow> limits;
        QString cloudID;
    };

    explicit LargeDatabase(quint64 seed = 1, const LargeDatabaseShape& shape = {});

    static const QList<CurrencyRow>& currencies();
    static Decimal amount(qint64 cents);

    const LargeDatabaseShape& shape() const { return shape_; }
    Date firstDay() const { return firstDay_; }
    Date lastDay() const { return lastDay_; }
    QString databaseID() const { return databaseID_; }
    const std::vector<GroupRow>& groups() const { return groups_; }
    const std::vector<CategoryRow>& categories() const { return categories_; }
    const std::vector<AccountRow>& accounts() const { return accounts_; }
    // In the order they are written, which is not the order of their days (people enter and import late).
    const std::vector<TransactionRow>& transactions() const { return transactions_; }
    const std::vector<ScheduledRow>& scheduledItems() const { return scheduled_; }
    const std::vector<BudgetRow>& budgets() const { return budgets_; }

    // The records written, in the order of the plan's rows.
    struct Records {
        QList<Account*> accounts;
        QList<CategoryDL*> categories;
        QList<Transaction*> transactions;
    };
    // Writes every row through the context (the seeded currency list included, undo registration off
    // meanwhile) and saves. None when the save was refused: the context is rolled back and `error` says why.
    std::optional<Records> write(ObjectContext& context, Error* error = nullptr) const;
    // A store file at `path` (created, with its folder; it must not exist yet) holding the whole database,
    // for screen benchmarks and screenshot tests. Put at CoreDataController::storeURL(), the application
    // opens it as its own.
    bool writeStoreAt(const QString& path, Error* error = nullptr) const;

private:
    LargeDatabaseShape shape_;
    Date firstDay_;
    Date lastDay_;
    QString databaseID_;
    std::vector<GroupRow> groups_;
    std::vector<CategoryRow> categories_;
    std::vector<AccountRow> accounts_;
    std::vector<TransactionRow> transactions_;
    std::vector<ScheduledRow> scheduled_;
    std::vector<BudgetRow> budgets_;
};

// The plan written through the object graph into a store of a temporary folder, once per process and
// plan. Ends the process when the write fails: a benchmark without its data measures nothing.
std::shared_ptr<PersistentStore> writtenStore(const LargeDatabase& plan);

} // namespace bench
