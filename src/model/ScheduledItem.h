#pragma once

#include "model/UpcomingTransaction.h"
#include "model/helpers/DueState.h"
#include "model/helpers/RepeatRule.h"
#include "model/helpers/RepeatSchedule.h"
#include "platform/data/Entity.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

class Account;
class CategoryDL;
class Transaction;

// A planned payment, deposit or transfer that falls due on `nextDueDate`, once or repeatedly (weekly or
// monthly, every `repeatInterval` blocks, on the days of `repeatRules` or by default on the due day's own
// weekday or day of the month). The amount is in the currency of `account`; above zero it is a deposit,
// zero or below a payment; a transfer (`toAccount` set) moves money out of `account`, so its amount is
// zero or below. `endsAfter` counts the occurrences still to come, the one at `nextDueDate` included.
// Nothing here saves: callers save through the central save.
class ScheduledItem : public Entity<ScheduledItem> {
public:
    static constexpr const char* kEntityName = "ScheduledItem";
    static EntityDescription describe();

    // Validation codes (domain DLDucatelErrorDomain).
    static constexpr int DLScheduledItemHasBothInstructionAndURLError = 103;
    static constexpr int DLScheduledItemHasRemindedIsYesWhenNoReminderError = 104;
    static constexpr int DLScheduledItemRepeatSettingInvalidError = 105;
    static constexpr int DLScheduledItemNextDueDateInvalidError = 106;
    static constexpr int DLScheduledItemTransferAmountInvalidError = 107;

    // The due states, the values of state() and the group keys of groupedItemsInContext().
    static inline const QString& DLScheduledItemStateDue = due_state::DLScheduledItemStateDue;
    static inline const QString& DLScheduledItemStateWithin7Days = due_state::DLScheduledItemStateWithin7Days;
    static inline const QString& DLScheduledItemStateWithin30Days =
        due_state::DLScheduledItemStateWithin30Days;
    static inline const QString& defineDLScheduledItemStateLater = due_state::defineDLScheduledItemStateLater;

    QString title() const;
    void setTitle(const QString& value);
    Decimal amount() const;
    void setAmount(const Decimal& value);
    Date nextDueDate() const;
    void setNextDueDate(const std::optional<Date>& value);
    // "Week", "Month", or a null text for a one-off item.
    QString repeatType() const;
    void setRepeatType(const QString& value);
    // Present exactly when the item repeats.
    std::optional<qint64> repeatInterval() const;
    void setRepeatInterval(const std::optional<qint64>& value);
    // The stored form of the rule array (each element its keyed archive); an empty list when absent.
    QVariantList repeatRules() const;
    void setRepeatRules(const QVariantList& value);
    std::optional<qint64> endsAfter() const;
    void setEndsAfter(const std::optional<qint64>& value);
    QString notes() const;
    void setNotes(const QString& value);
    QString paymentURL() const;
    void setPaymentURL(const QString& value);
    QString paymentInstructions() const;
    void setPaymentInstructions(const QString& value);
    std::optional<qint64> reminderDays() const;
    void setReminderDays(const std::optional<qint64>& value);
    bool hasReminded() const;
    void setHasReminded(bool value);
    Account* account() const;
    void setAccount(Account* value);
    Account* toAccount() const;
    void setToAccount(Account* value);
    CategoryDL* category() const;
    void setCategory(CategoryDL* value);
    QList<Transaction*> transactions() const;

    // The rule array as patterns: none when absent (the default rule applies), never silently empty.
    std::optional<QList<RepeatRule>> rules() const;
    void setRules(const std::optional<QList<RepeatRule>>& rules);
    // The repeat fields as one value, and writing one back.
    RepeatSchedule schedule() const;
    void setSchedule(const RepeatSchedule& schedule);

    bool repeats() const;
    bool isTransfer() const;
    bool isDeposit() const;
    bool isExpense() const;
    bool hasReminder() const;
    bool isDue(const Date& day) const;
    bool isDue() const;
    qint64 daysBeforeDue() const;
    QString state() const;
    bool shouldRemind() const;
    bool shouldColorRed() const;

    bool includes(const Date& day) const;
    QList<Date> upcomingDatesUntil(const Date& lastDay, int32_t limit) const;
    QList<Date> upcomingDatesUntil(const Date& lastDay) const;
    // Moves `nextDueDate` to the first occurrence on or after it. When the bounded search finds none (a
    // pattern that matches no day), the date stays and the answer is false.
    bool adjustNextDueDate();
    // Advances to the next occurrence, counting `endsAfter` down and clearing `hasReminded`; deletes the
    // item after its last occurrence (a one-off item, `endsAfter` 1, or no occurrence within the search
    // bound).
    void skip();
    // Records one occurrence as real transactions (both sides of a transfer, the destination's converted
    // into its currency), takes the notes, then skips. When the destination amount cannot be converted,
    // nothing is recorded or changed and the error is answered.
    std::optional<Error> payWithDate(const Date& date, const Decimal& amount, CategoryDL* category,
                                     const QString& notes, std::optional<qint64> checkNumber);
    // The transactions of paying alone; the item is left unchanged.
    std::optional<Error> createActualTransactionWithDate(const Date& date, const Decimal& amount,
                                                         CategoryDL* category, const QString& notes,
                                                         std::optional<qint64> checkNumber);

    QString repeatDescription() const;
    // `paymentURL` as an openable address ("http://" put before one without a scheme); null when absent.
    QString fullURL() const;

    // Repairs after a merge from another computer.
    void fixRepeatSettings();
    void fixTransferAmount();

    bool validateForInsert(std::optional<Error>& error) override;
    bool validateForUpdate(std::optional<Error>& error) override;
    // The five record checks, each reporting its own error by the merging convention.
    bool validateReminderFields(std::optional<Error>& error) const;
    bool validateURLAndNoteCannotBothBeSet(std::optional<Error>& error) const;
    bool validateRepeatSettings(std::optional<Error>& error) const;
    bool validateNextDueDayFallsOnRepeatPattern(std::optional<Error>& error) const;
    bool validateAmountIsExpenseIfIsTransfer(std::optional<Error>& error) const;

    // The default rule of a day for "Week" or "Month"; any other type is a programming error.
    static RepeatRule componentForDate(const Date& day, const QString& repeatType);

    // For each non-empty due state in the order Due, Within 7 Days, Within 30 Days, Later: the state's
    // string, then its items by next due date.
    using GroupEntry = std::variant<QString, ScheduledItem*>;
    static QList<GroupEntry> groupedItemsInContext(ObjectContext& context);

    static QVariantMap descriptionOfDueDate(const Date& dueDate, const Date& today);
    static QVariantMap descriptionOfDueDate(const Date& dueDate);

    static qint64 countRedItems();
    // Items whose reminder became due and was not yet given (now marked given); items no longer to be
    // reminded of are unmarked. Nothing is saved.
    static QList<ScheduledItem*> checkReminders(ObjectContext& context);
    static QList<ScheduledItem*> checkReminders();
    static QSet<ScheduledItem*> allWithExchangedTransfer(ObjectContext& context);
    static QSet<ScheduledItem*> allWithExchangedTransfer();

    // The projection: one record per occurrence through the last day (dated, the item set, nothing else).
    QList<UpcomingTransaction> upcomingTransactionsUntil(const Date& lastDay) const;
    // All accounts, in the home currency; a transfer leaves the running balance as it is.
    static QList<UpcomingTransaction>
    upcomingTransactionsUntil(const Date& lastDay, const Decimal& startBalance, ObjectContext& context);
    // One account, in its currency; the receiving side of a transfer gets the negated, converted amount.
    static QList<UpcomingTransaction> upcomingTransactionsForAccount(Account* account, const Date& lastDay,
                                                                     const Decimal& startBalance,
                                                                     ObjectContext& context);
    // What the repeating payments (modes 1 and 3) or payments and deposits (other modes) come to per month
    // (modes 1 and 2) or per year (other modes), each item's amount taken in the home currency.
    static Decimal summaryFor(int mode, ObjectContext& context);

private:
    bool runRecordChecks(std::optional<Error>& error) const;
    ScheduledItem* self() const { return const_cast<ScheduledItem*>(this); }
};
