#pragma once

#include "model/CategorySums.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct ChangeSet;
class HomeCurrency;
class ObjectContext;
class Predicate;

// The home-currency amount of every category over a period of days (both included), and the period's
// uncategorised amount, as a budget tracks them: each line (an unsplit transaction, or one line of a
// split transaction) is converted on its own, because conversions round to cents, and the lines are
// summed exactly. So every amount equals CategoryDL::amountFromDate over the same days.
//
// The amounts can then follow the context's saved changes instead of reading the period again: what a
// change set names (a transaction, a split line or a split set) is taken out with the contribution it
// made before, which is kept here per transaction since a change set names no old values, and read
// again. A change that moves many lines at once (an account's currency, a rate, the home currency, an
// account added or deleted, a category deleted) reads the whole period again. Sums of exact decimals do not
// depend on the order of their terms, so the amounts that follow are exactly those of a new read.
class BudgetPeriodAmounts {
public:
    BudgetPeriodAmounts();
    ~BudgetPeriodAmounts();
    BudgetPeriodAmounts(BudgetPeriodAmounts&&) noexcept;
    BudgetPeriodAmounts& operator=(BudgetPeriodAmounts&&) noexcept;

    // Reads the period on the context (as it stands, unsaved changes included). The context must outlive
    // the amounts, or be followed by clear().
    void read(ObjectContext& context, const Date& from, const Date& to);
    // Forgets everything: the amounts must be read before they are used again.
    void clear();
    bool isRead() const { return context_ != nullptr; }
    // Read over exactly these days.
    bool covers(const Date& from, const Date& to) const;

    // Brings the amounts up to date with changes made in the context since they were read or last
    // followed; changes of other records are passed over. Nothing happens when they were never read.
    void follow(const ChangeSet& changes);

    const CategorySums& sums() const { return sums_; }
    // The sum of the category's lines; zero without lines.
    Decimal amountOf(const ObjectID& category) const { return sums_.amountOf(category); }
    // The sum of the lines without a category; none when the period has no such line.
    std::optional<Decimal> uncategorized() const { return sums_.uncategorized(); }

private:
    struct Line {
        qint64 category = 0; // 0: no category
        Decimal amount;      // in the home currency
    };
    // One line's part in the sums: a transaction's own line, or one split line of it.
    struct Contribution {
        qint64 transaction = 0; // 0: taken out again
        qint64 splitLine = 0;   // the split line's row; 0 for the transaction's own line
        Line line;
    };

    void readTransactions(const Predicate& which);
    void append(const Contribution& contribution);
    // The look-up of contributions by transaction and by split line, made when the first change set
    // comes: showing a period pays nothing for it.
    void index();
    void forgetTransaction(qint64 row);
    Line lineOf(qint64 category, const Decimal& amount, const QString& currencyCode);
    enum class Change { Inserted, Updated, Deleted };
    // Whether a change of this record can move many lines at once.
    static bool movesManyLines(const ObjectID& id, Change change, const QSet<QString>& changedKeys);

    ObjectContext* context_ = nullptr;
    Date from_;
    Date to_;
    std::unique_ptr<HomeCurrency> converter_;
    QHash<qint64, QString> currencyOfAccount_;
    std::vector<Contribution> contributions_; // in the order they were read
    bool indexed_ = false;
    QHash<qint64, QList<qsizetype>> contributionsOfTransaction_;
    QHash<qint64, qint64> transactionOfSplitLine_;
    QHash<qint64, qint64> transactionOfSplitSet_;
    QHash<qint64, qint64> splitSetOfTransaction_;
    CategorySums sums_;
};
