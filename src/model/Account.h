#pragma once

#include "model/CategoryBreakdown.h"
#include "model/CurrencyFormatter.h"
#include "model/TrendSeries.h"
#include "platform/data/Entity.h"
#include "platform/data/SortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class CategoryDL;
class CategoryGroup;
class Currency;

class ScheduledItem;
class Transaction;
class TransferSetting;

// A money account in one currency, with its transactions and scheduled items.
class Account : public Entity<Account> {
public:
    static constexpr const char* kEntityName = "Account";
    static EntityDescription describe();

    QString name() const;
    void setName(const QString& value);
    QString type() const;
    void setType(const QString& value);
    QString currencyCode() const;
    void setCurrencyCode(const QString& value);
    Decimal startBalance() const;
    void setStartBalance(const Decimal& value);
    Date startBalanceDate() const;
    void setStartBalanceDate(const std::optional<Date>& value);
    bool isClosed() const;
    void setIsClosed(bool value);
    qint64 index() const;
    void setIndex(qint64 value);
    QString sortKey() const;
    void setSortKey(const QString& value);
    QString plaidAccountID() const;
    void setPlaidAccountID(const QString& value);
    std::optional<qint64> specialBank() const;
    void setSpecialBank(const std::optional<qint64>& value);
    QString qifDateOrder() const;
    void setQifDateOrder(const QString& value);
    QVariantMap csvImportSettings() const;
    void setCsvImportSettings(const QVariantMap& value);
    QList<Transaction*> transactions() const;
    QList<ScheduledItem*> scheduledItems() const;
    QList<ScheduledItem*> toScheduledItems() const;
    QList<TransferSetting*> transferSettings() const;
    TransferSetting* lastTransferSetting() const;
    void setLastTransferSetting(TransferSetting* value);

    // Types: "checking", "savings", "credit_card", "cash", "other", in the validator's order.
    static const QStringList& typeKeys();
    // "Checking", "Savings", "Credit Card", "Cash", "Other"; empty for any other key.
    static QString displayNameForType(const QString& type);

    // Creation, look-up and naming.
    // A new account after every other in sidebar order: `index` one above the largest, a random
    // sortKey, yesterday as the start-balance day and the home currency. Name, type, start balance and
    // isClosed are the caller's.
    static Account* insertInContext(ObjectContext& context);
    // None when no account has the cloudID. Several (which only a broken merge makes) are logged and
    // the one stored first is answered, the same one every time.
    static Account* withCloudID(const QString& cloudID, ObjectContext& context);
    static Account* first();
    // Names are equal ignoring letter case and diacritic marks.
    static bool nameAlreadyTaken(const QString& name, ObjectContext& context);
    // "New Account", else the first free "New Account %d" from 2 upward.
    static QString nextAvailableDefaultName(ObjectContext& context);
    // Deletes the account with its transactions and scheduled items; the caller saves.
    void destroy();

    // Sidebar order: open before closed, then index, sortKey and name, all ascending.
    static QList<SortDescriptor> accountSort();
    static SortDescriptor sort(const QString& key);
    static QList<Account*> sortedAccountsInContext(ObjectContext& context);
    static QList<Account*> sortedInactiveAccountsInContext(ObjectContext& context);
    static qint64 numberOfInactiveAccountsInContext(ObjectContext& context);
    qint64 realIndex() const;
    bool isLastNode() const;
    static Account* accountAtIndex(qint64 position, ObjectContext& context);
    // Moves the account to `position` of sidebar order and renumbers every index 0..n-1.
    void moveToIndex(qint64 position);
    static bool allHaveValidIndexInContext(ObjectContext& context);

    // "index" and "type" are checked before a save (Ducatel.GeneralError, code 1).
    bool validateValue(const QString& key, const QVariant& value, std::optional<Error>& error) override;
    bool validateIndex(std::optional<Error>* error);
    bool validateType(std::optional<Error>* error);

    // Currencies.
    Currency* currency() const;
    Currency* homeCurrency() const;
    static Currency* homeCurrencyInContext(ObjectContext& context);
    bool isForeign() const;
    bool hasDifferentCurrencyThanAccount(const Account* other) const;

    // Balances of this account, exact and in its own currency.
    Decimal balance() const;
    Decimal reconciledBalance() const;
    // At the end of the day.
    Decimal balanceOnDate(const Date& day) const;
    // Both bounds inclusive; both, only the end, or neither.
    Decimal totalFromDate(const std::optional<Date>& from, const std::optional<Date>& to) const;
    // Converted once; a currency without a record passes unchanged (logged).
    Decimal balanceInHomeCurrency() const;
    Decimal reconciledBalanceInHomeCurrency() const;

    // Texts.
    CurrencyFormatter formatterWithCents(bool cents) const;
    QString balanceStringWithCents(bool cents) const;
    QString reconciledBalanceStringWithCents(bool cents) const;
    QString nameWithBalance() const;

    // Totals of all accounts in the home currency; foreign accounts convert once each.
    static Decimal totalHomeCurrencyFromDate(const std::optional<Date>& from, const std::optional<Date>& to,
                                             ObjectContext& context);
    static Decimal totalForeignCurrencyFromDate(const std::optional<Date>& from,
                                                const std::optional<Date>& to, ObjectContext& context);
    static Decimal totalFromDate(const std::optional<Date>& from, const std::optional<Date>& to,
                                 ObjectContext& context);
    static Decimal totalStartingBalanceInContext(ObjectContext& context);
    // Every start balance in full, plus every transaction up to the day (all with no day).
    static Decimal overallBalanceOnDate(const std::optional<Date>& day, ObjectContext& context);
    static Decimal overallBalanceInContext(ObjectContext& context);
    static QString overallBalanceStringWithCents(bool cents);

    // Transactions.
    QList<Transaction*> orderedTransactions() const;
    QList<Transaction*> pendingTransactions() const;
    qint64 numberOfPendingTransactions() const;
    qint64 numberOfNewTransactions() const;
    std::optional<Date> dateOfEarliestTransaction() const;
    std::optional<Date> dateOfLatestOFXTransaction() const;
    std::optional<Date> effectiveStartBalanceDate() const;

    // Scheduled items from or into the account.
    bool hasScheduledItems() const;
    // One "  \u2022  title" line per item, " (Transfer)" after transfers.
    QString displayableScheduleList() const;

    // Recording and transfers.
    // A new transaction of this account; pending, except in a cash account.
    void createTransactionWithDate(const Date& date, const QString& title, const Decimal& amount,
                                   CategoryDL* category, const QString& notes,
                                   const std::optional<qint64>& checkNumber);
    // Records -amount here and the amount (converted when the currencies differ) in `destination`,
    // and remembers the transfer for that destination. No day: today. The caller saves.
    void transfer(const Decimal& amount, Account* destination, CategoryDL* category, const QString& title,
                  const std::optional<Date>& date);
    // The memory for a destination; duplicates are deleted here.
    TransferSetting* settingForTransferTo(const Account* destination);

    // Reports over the whole database, in the home currency (see CategoryBreakdown and TrendSeries).
    static void updateBreakdownTable(BreakdownTable& table, const Date& from, const Date& to,
                                     const QString& entity, ObjectContext& context);
    static BreakdownTable fastCategorySumsFromDate(const Date& from, const Date& to, ObjectContext& context);
    static CategoryBreakdown breakdownFromDate(const Date& from, const Date& to, ObjectContext& context);
    static CategoryBreakdown breakdownFromDate(const Date& from, const Date& to, const CategoryGroup* group,
                                               ObjectContext& context);
    static BreakdownTable groupBreakdown(const BreakdownTable& side, ObjectContext& context);
    static BreakdownTable removeAllObjectsNotInGroup(const CategoryGroup* group, const BreakdownTable& side,
                                                     ObjectContext& context);
    static Decimal expenseTotalFromDate(const Date& from, const Date& to, ObjectContext& context);
    static Decimal incomeTotalFromDate(const Date& from, const Date& to, ObjectContext& context);
    static QList<TrendPoint> balanceTrendForMonths(const QList<Date>& days, ObjectContext& context);

private:
    ObjectContext& context() const;
};
