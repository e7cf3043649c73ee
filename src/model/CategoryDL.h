#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

class CategoryGroup;
class CategoryLimit;
class ScheduledItem;
class Split;
class Transaction;
class TransferSetting;

// A category of income or expense, optionally in a group.
class CategoryDL : public Entity<CategoryDL> {
public:
    static constexpr const char* kEntityName = "Category";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    QString emoji() const;
    void setEmoji(const QString& value);
    bool isDefault() const;
    void setIsDefault(bool value);
    CategoryGroup* group() const;
    void setGroup(CategoryGroup* value);
    QList<Transaction*> transactions() const;
    QList<Split*> splits() const;
    QList<CategoryLimit*> categoryLimits() const;
    QList<ScheduledItem*> scheduledItems() const;
    QList<TransferSetting*> transferSettings() const;

    // Posted (no object) when categories or their use changed outside the categories pane.
    static const QString categoriesChangedNotification; // "DL Categories Changed"

    // A new category with the next default name and a zero limit in every budget.
    static CategoryDL* insertInContext(ObjectContext& context);
    // The eight categories of a new database, in order, marked default; the caller saves.
    static void loadDefaultCategories(ObjectContext& context);
    // "New Category", else the first free "New Category %d" from 2 upward.
    static QString nextAvailableDefaultName(ObjectContext& context);
    // Names are equal as whole texts ignoring letter case and diacritic marks.
    static bool nameAlreadyTaken(const QString& name, ObjectContext& context);
    static CategoryDL* findByName(const QString& name, ObjectContext& context);
    // None when no category has the cloudID; several (a broken merge) are logged and the one stored
    // first is answered, the same one every time.
    static CategoryDL* withCloudID(const QString& cloudID, ObjectContext& context);
    static CategoryDL* withCloudID(const QString& cloudID);
    // Home-currency sum of the uncategorised lines of the days (both inclusive); none without lines.
    static std::optional<Decimal> uncategorizedAmountFromDate(const Date& from, const Date& to,
                                                              ObjectContext& context);

    // The name, then a blank and the emoji when there is one.
    QString nameWithEmoji() const;
    // Split lines plus unsplit transactions.
    qint64 numberOfUses() const;
    // Home-currency sum of its lines of the days, each line converted on its own; none without lines.
    std::optional<Decimal> amountFromDate(const Date& from, const Date& to) const;
    // The amount per day over at most the last 366 days up to `end` (today when none), from the
    // earliest transaction of the database on; 0 without transactions. Exact, sign kept.
    Decimal averageAmountPerDay(const std::optional<Date>& end) const;
    // That average times `days`, with the product taken before the division so that the result is exact
    // whenever it can be (budget estimates round it to whole units).
    Decimal averageAmountTimesDays(const std::optional<Date>& end, qint64 days) const;
    // The days such an average is taken over (first and last): from the earliest transaction of the
    // database, or 365 days before `end` when that is later, through `end`; none without transactions
    // or when the earliest comes after `end`.
    static std::optional<std::pair<Date, Date>> averageWindow(const Date& end, ObjectContext& context);
    // The amount of those days as an average per day times `days`.
    static Decimal averageTimesDays(const Decimal& amount, const std::pair<Date, Date>& window, qint64 days);
    // Moves every split line and transaction of this category to `target` (none: uncategorised).
    void reassignTo(CategoryDL* target);
    // After a merge left several categories of one name: the most used keeps it, the others that are
    // used get the first free "name %d", the unused ones are deleted.
    void repairSameName();

    bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) override;
    // Blank: DLDucatelErrorDomain 0; taken by another category: DLDucatelErrorDomain 102.
    bool validateName(const QString& name, std::optional<Error>* error);
    // The same check for a name not given to this category yet, with the same errors: an editor asks
    // before it assigns, so that a refused name never stays on the record for a later save to fail on.
    bool validateNameBeforeAssigning(const QString& candidate, std::optional<Error>* error);

    // The grouped outline: a category is a leaf.
    QList<CategoryDL*> children() const { return {}; }
    bool isLeaf() const { return true; }

private:
    // Refused when blank, or when at least `holdersThatTakeIt` categories of the context hold the name.
    bool checkName(const QString& newName, qint64 holdersThatTakeIt, std::optional<Error>* error);
};
