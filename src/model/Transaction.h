#pragma once

#include "model/PlainSplit.h"
#include "model/TransactionOrder.h"
#include "platform/data/Entity.h"
#include "platform/data/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

class Account;
class CategoryDL;
class Currency;
class ScheduledItem;
class SplitSet;

// One movement of money on an account: unsplit with one category, or split by its split set.
class Transaction : public Entity<Transaction> {
public:
    static constexpr const char* kEntityName = "Transaction";
    static EntityDescription describe();

    Date date() const;
    QString title() const;
    void setTitle(const QString& value);
    QString notes() const;
    void setNotes(const QString& value);
    Decimal amount() const; // a missing amount reads as zero
    bool hasAmount() const;
    void setAmount(const Decimal& value);
    std::optional<qint64> checkNumber() const;
    void setCheckNumber(const std::optional<qint64>& value);
    QString sortKey() const;
    void setSortKey(const QString& value);
    bool isFlagged() const;
    void setIsFlagged(bool value);
    bool isImported() const;
    void setIsImported(bool value);
    QString ofxTitle() const;
    void setOfxTitle(const QString& value);
    std::optional<Decimal> ofxAmount() const;
    void setOfxAmount(const std::optional<Decimal>& value);
    std::optional<Date> ofxDate() const;
    void setOfxDate(const std::optional<Date>& value);
    std::optional<qint64> ofxCheckNumber() const;
    void setOfxCheckNumber(const std::optional<qint64>& value);
    QString ofxFitID() const;
    void setOfxFitID(const QString& value);
    QString type() const;
    Account* account() const;
    void setAccount(Account* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);
    SplitSet* splitSet() const;
    void setSplitSet(SplitSet* value);
    ScheduledItem* scheduledItem() const;

    // ---- Creating and ordering ----
    // A new transaction dated today, uncategorised, with a fresh sortKey, amount zero and flagged; the
    // caller sets its account.
    static Transaction* insertInContext(ObjectContext& context);
    // The same on `day`: an import dates every line itself, and finding today costs a time-zone lookup.
    static Transaction* insertInContext(ObjectContext& context, const Date& day);
    static Transaction* insert();
    // "HH:mm:ss.SSS" of the local time now, a blank and 8 random digits and lower-case letters.
    void generateSortKey();
    // date descending, then sortKey descending (text in code point order).
    static QList<SortDescriptor> defaultSortDescriptors();
    // Every transaction of the context in the default order.
    static QList<Transaction*> allInContext(ObjectContext& context);
    // Sorts in the default order, exactly as allInContext orders the same records.
    static void sortInDefaultOrder(QList<Transaction*>& transactions);
    // Stores the UTC day the instant falls on (00:00 UTC); nothing clears the date.
    void setDate(const std::optional<Date>& value);

    // The balance of the account just after this transaction (the start balance, every transaction of an
    // earlier day or of the same day with a smaller sortKey, and this one), summed by the store.
    Decimal runningBalance() const;
    // Moves the transaction to another account; amount, date and categories are unchanged.
    void moveTo(Account* account);

    // ---- Categories and splits ----
    // The parts as fresh in-memory pairs: one for an unsplit transaction (its category and amount), one per
    // split otherwise. A split set without splits reads as an unsplit, uncategorised transaction.
    QList<PlainSplit> splits() const;
    bool hasSingleCategory() const { return splits().size() == 1; }
    bool hasMultipleCategories() const { return !hasSingleCategory(); }
    // The category of the one part; asserts on a transaction with several parts.
    CategoryDL* theCategory() const;
    // The category to use when the transaction must have one: its own, or that of its largest part.
    CategoryDL* splitToSingle() const;
    // Categorised parts by amount ascending (equal amounts by category name), then uncategorised parts by
    // amount descending.
    QList<PlainSplit> sortedSplits() const;
    void setSingleCategory(CategoryDL* category);
    // One pair makes the transaction unsplit with that category and amount; several pairs make a new split
    // set (the old one is deleted) and leave the transaction's own amount alone. An empty list asserts.
    void setMultipleCategoriesAndAmounts(const QList<PlainSplit>& categoriesAndAmounts);
    QList<PlainSplit> categoriesAndAmountsCompatible() const { return splits(); }
    // Adds an uncategorised part for any difference between the amount and the sum of the parts.
    void fixSplitsIfNecessary();
    // Changes the amount and keeps the parts adding up to it.
    void safelyChangeAmountTo(const Decimal& amount);
    // Two parts of one and the same category become that category alone.
    void simplifySplits();
    // The category name, "Uncategorized", or the names of the parts as a list ("A, B and C").
    QString categoryBasedTitle() const;
    // Repair of "Category and splits cannot both be present.": the split set stays, the category goes.
    void fixSplitSetAndCategoryBothSetError();
    // Repair of "Split amounts do not add up": the amount becomes the exact sum of the parts. A split set
    // without splits reads as one part of the whole amount, so that amount is never lost.
    void fixSplitAmountMismatch();

    // ---- Bank fields and matching ----
    bool allBankFieldsAreNil() const;
    // Clears the five bank fields (the repair of "Bank fields are inconsistent." does this too).
    void clearBankFields();
    // "bank" (imported), "matched" (carries bank fields) or "user".
    QString deducedType() const;
    bool isBank() const { return isImported(); }
    bool isMatched() const { return !isImported() && ofxAmount().has_value(); }
    bool isUser() const { return !isImported() && !ofxAmount().has_value(); }
    // Entered by the user, not yet seen at the bank.
    bool isPending() const { return isFlagged() && !ofxAmount().has_value(); }
    // A bank line the user has not reviewed.
    bool isNew() const { return isFlagged() && ofxAmount().has_value(); }
    // "pending", "new" or a null text.
    QString flag() const;
    // Takes the bank fields of the bank transaction (same account, same amount) into this pending one and
    // deletes the bank transaction.
    void matchWith(Transaction* bankTransaction);
    // Splits a matched transaction back into this pending one and a new bank transaction, which it answers.
    Transaction* undoMatch();

    // ---- Money ----
    // The Currency of the settings record's home currency code, or nothing.
    static Currency* homeCurrencyInContext(ObjectContext& context);
    Currency* homeCurrency() const;
    // The amount converted from the account's currency into the home currency; unconverted (with a warning)
    // when either currency has no record.
    Decimal amountInHomeCurrency() const;

    // ---- Texts ----
    // Title, category names, notes and the amount without sign and with two fraction digits, blank-separated.
    QString keywords() const;
    // "yyyy-MM-dd 00:00:00 +0000".
    QString utcDateString() const;
    bool hasTitle() const;
    bool hasNote() const;

    // ---- Queries (days; bounds included) ----
    static std::optional<Date> dateOfEarliestTransactionInContext(ObjectContext& context);
    static std::optional<Date> dateOfLatestTransactionInContext(ObjectContext& context);
    // [earlier of today and the first transaction day, later of today and the last one].
    static std::pair<Date, Date> reportDateRange(ObjectContext& context);
    static QList<Transaction*> allWithDateRange(const std::pair<Date, Date>& range, ObjectContext& context);
    // Those that use the category, in their own category or in a split; with no category, those with an
    // uncategorised part.
    static QList<Transaction*> allWithDateRange(const std::pair<Date, Date>& range, CategoryDL* category,
                                                ObjectContext& context);

    // ---- Payee completion and suggestions (the text is taken literally) ----
    // The distinct titles that begin with the text, ignoring case; shortest first.
    static QStringList payeesMatchingOSX(const QString& text, ObjectContext& context);
    // The category used most often by the parts of the transactions titled as the payee (ignoring case,
    // optionally followed by white space), or nothing.
    static CategoryDL* mostUsedCategoryForName(const QString& payee, ObjectContext& context);
    static Account* mostUsedAccountForName(const QString& payee, ObjectContext& context);
    struct PayeeSuggestion {
        QString payee; // trimmed
        CategoryDL* category = nullptr;
        Account* account = nullptr;
    };
    // One suggestion for each distinct trimmed title that contains the text, ignoring case.
    static QList<PayeeSuggestion> payeesMatching(const QString& text, ObjectContext& context);

    // ---- Validation ----
    bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) override;
    bool validateForInsert(std::optional<Error>& error) override;
    bool validateForUpdate(std::optional<Error>& error) override;
    bool validateSplitsAndAmountsAreValid(std::optional<Error>& error) const;
    bool validateBankFields(std::optional<Error>& error) const;
    bool validateBankFieldsArePresentForBankTransaction(std::optional<Error>& error) const;
};
