/*
 * Keeps a planned payment, deposit or transfer as a stored record and works out from it when it is
 * due, on which days it falls and how it moves balances. The repeat fields are gathered into a
 * RepeatSchedule value, which does the date work, and its results are written back to the fields.
 * Paying records the transactions first, then moves the item to its next occurrence or deletes it
 * when there is none. Projections collect the occurrences of the items, sort them by day and walk
 * them once with a running balance. The checks on insert and update reject combinations that the
 * setters accept.
 */
#include "model/ScheduledItem.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/HomeCurrency.h"
#include "model/Transaction.h"
#include "model/helpers/ScheduledMoney.h"
#include "platform/data/Predicate.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    // The accessors reach values by these numbers, so an attribute must be added at the same place
    // here and in describe(). The thirteen attributes take 0 to 12; account, toAccount and
    // category take 13 to 15.
    kCloudID,
    kTitle,
    kAmount,
    kNextDueDate,
    kRepeatType,
    kRepeatInterval,
    kRepeatRules,
    kEndsAfter,
    kNotes,
    kPaymentURL,
    kPaymentInstructions,
    kReminderDays,
    kHasReminded,
    kAccount,
    kToAccount,
    kCategory,
};
// Positions in describe()'s relationships.
enum Relationship {
    // Counted from 0 over the relationships alone, so these differ from the slots: the account is
    // 0 here and 13 there. The to-many transactions have no slot and are reached by their
    // position, 3.
    kRelAccount,
    kRelToAccount,
    kRelCategory,
    kRelTransactions,
};
} // namespace

EntityDescription ScheduledItem::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("cloudID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("title"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("amount"), AttributeType::Decimal, true, QVariant::fromValue(Decimal(0))},
        {QStringLiteral("nextDueDate"), AttributeType::Day, true, QVariant()},
        {QStringLiteral("repeatType"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("repeatInterval"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("repeatRules"), AttributeType::Archived, true, QVariant()},
        {QStringLiteral("endsAfter"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("notes"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("paymentURL"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("paymentInstructions"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("reminderDays"), AttributeType::Integer, true, QVariant()},
        {QStringLiteral("hasReminded"), AttributeType::Boolean, true, QVariant(false)},
    };
    // The order must match the Relationship enum. With Nullify, deleting an item, as skip() does
    // after the last occurrence, clears the link in its transactions and leaves the transactions
    // themselves in place.
    entity.relationships = {
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("scheduledItems"), false, false,
         DeleteRule::Nullify},
        {QStringLiteral("toAccount"), QStringLiteral("Account"), QStringLiteral("toScheduledItems"), false,
         true, DeleteRule::Nullify},
        {QStringLiteral("category"), QStringLiteral("Category"), QStringLiteral("scheduledItems"), false,
         true, DeleteRule::Nullify},
        {QStringLiteral("transactions"), QStringLiteral("Transaction"), QStringLiteral("scheduledItem"), true,
         true, DeleteRule::Nullify},
    };
    entity.givesCloudID = true;
    entity.makeObject = [] { return new ScheduledItem; };
    return entity;
}

QString ScheduledItem::title() const {
    return textAt(kTitle);
}
void ScheduledItem::setTitle(const QString& value) {
    setTextAt(kTitle, value);
}
Decimal ScheduledItem::amount() const {
    return decimalAt(kAmount);
}
void ScheduledItem::setAmount(const Decimal& value) {
    setDecimalAt(kAmount, value);
}
Date ScheduledItem::nextDueDate() const {
    return dateAt(kNextDueDate);
}
void ScheduledItem::setNextDueDate(const std::optional<Date>& value) {
    setDateAt(kNextDueDate, value);
}
QString ScheduledItem::repeatType() const {
    return textAt(kRepeatType);
}
// A null string means that the item does not repeat, which is exactly what repeats() tests. An
// empty string that is not null would count as repeating.
void ScheduledItem::setRepeatType(const QString& value) {
    setTextAt(kRepeatType, value);
}
QVariantList ScheduledItem::repeatRules() const {
    return listAt(kRepeatRules);
}
void ScheduledItem::setRepeatRules(const QVariantList& value) {
    setArchivedAt(kRepeatRules, value);
}
std::optional<qint64> ScheduledItem::endsAfter() const {
    return optionalIntegerAt(kEndsAfter);
}
void ScheduledItem::setEndsAfter(const std::optional<qint64>& value) {
    setIntegerAt(kEndsAfter, value);
}
QString ScheduledItem::notes() const {
    return textAt(kNotes);
}
void ScheduledItem::setNotes(const QString& value) {
    setTextAt(kNotes, value);
}
QString ScheduledItem::paymentURL() const {
    return textAt(kPaymentURL);
}
void ScheduledItem::setPaymentURL(const QString& value) {
    setTextAt(kPaymentURL, value);
}
QString ScheduledItem::paymentInstructions() const {
    return textAt(kPaymentInstructions);
}
void ScheduledItem::setPaymentInstructions(const QString& value) {
    setTextAt(kPaymentInstructions, value);
}
std::optional<qint64> ScheduledItem::reminderDays() const {
    return optionalIntegerAt(kReminderDays);
}
// Clearing the reminder leaves hasReminded as it was. A caller must reset that flag too, or
// validateReminderFields() rejects the record.
void ScheduledItem::setReminderDays(const std::optional<qint64>& value) {
    setIntegerAt(kReminderDays, value);
}
bool ScheduledItem::hasReminded() const {
    return boolAt(kHasReminded);
}
void ScheduledItem::setHasReminded(bool value) {
    setBoolAt(kHasReminded, value);
}
Account* ScheduledItem::account() const {
    return toOne<Account>(kAccount);
}
void ScheduledItem::setAccount(Account* value) {
    setToOneAt(kAccount, value);
}
Account* ScheduledItem::toAccount() const {
    return toOne<Account>(kToAccount);
}
void ScheduledItem::setToAccount(Account* value) {
    setToOneAt(kToAccount, value);
}
CategoryDL* ScheduledItem::category() const {
    return toOne<CategoryDL>(kCategory);
}
void ScheduledItem::setCategory(CategoryDL* value) {
    setToOneAt(kCategory, value);
}
QList<Transaction*> ScheduledItem::transactions() const {
    return toMany<Transaction>(kRelTransactions);
}

// ---- typed repeat settings

std::optional<qint64> ScheduledItem::repeatInterval() const {
    return optionalIntegerAt(kRepeatInterval);
}
void ScheduledItem::setRepeatInterval(const std::optional<qint64>& value) {
    setIntegerAt(kRepeatInterval, value);
}

// Tells "no rules stored" (nullopt) apart from a stored list, which may be empty. The raw value is
// tested for this before anything is unarchived.
std::optional<QList<RepeatRule>> ScheduledItem::rules() const {
    const QVariant& stored = primitiveValue(kRepeatRules);
    if (!stored.isValid())
        return std::nullopt;
    return repeat_rules::unarchive(QJsonValue::fromVariant(stored));
}

void ScheduledItem::setRules(const std::optional<QList<RepeatRule>>& rules) {
    if (!rules) {
        // An invalid QVariant is what rules() reads back as nullopt; storing an empty list here
        // would instead read back as rules that are present.
        setArchivedAt(kRepeatRules, QVariant());
        return;
    }
    setArchivedAt(kRepeatRules, repeat_rules::archive(*rules).toArray().toVariantList());
}

// Returns a copy of the five repeat fields. Changing the copy does not touch the item until it is
// handed to setSchedule(), which is how fixRepeatSettings() works.
RepeatSchedule ScheduledItem::schedule() const {
    RepeatSchedule schedule;
    schedule.nextDueDate = nextDueDate();
    const QString type = repeatType();
    // A null type leaves the optional unset, so the schedule and repeats() agree on what does not
    // repeat.
    if (!type.isNull())
        schedule.repeatType = type;
    schedule.repeatInterval = repeatInterval();
    schedule.repeatRules = rules();
    schedule.endsAfter = endsAfter();
    return schedule;
}

// Overwrites all five fields, so a value missing from the schedule clears the stored one. Pass a
// schedule taken from schedule() and modified, not one that is only partly filled.
void ScheduledItem::setSchedule(const RepeatSchedule& schedule) {
    setNextDueDate(schedule.nextDueDate);
    // The counterpart of the null test in schedule(): an unset type is stored as a null string,
    // not an empty one.
    setRepeatType(schedule.repeatType.value_or(QString()));
    setRepeatInterval(schedule.repeatInterval);
    setRules(schedule.repeatRules);
    setEndsAfter(schedule.endsAfter);
}

// ---- questions

bool ScheduledItem::repeats() const {
    return !repeatType().isNull();
}
// The destination account alone decides this; the item may still have lost its source account, so
// code that handles transfers checks account() separately.
bool ScheduledItem::isTransfer() const {
    return toAccount() != nullptr;
}
bool ScheduledItem::isDeposit() const {
    return amount().isIncome_dl();
}
// The exact complement of isDeposit(): whatever amount isIncome_dl() does not accept counts as an
// expense, so an item is always one or the other.
bool ScheduledItem::isExpense() const {
    return !isDeposit();
}
bool ScheduledItem::hasReminder() const {
    return reminderDays().has_value();
}
// The due day itself counts: an item due on the 10th is due when asked about the 10th, and not yet
// on the 9th.
bool ScheduledItem::isDue(const Date& day) const {
    return nextDueDate().isOnOrBefore_dl(day);
}
bool ScheduledItem::isDue() const {
    return isDue(Date::today_DL());
}
qint64 ScheduledItem::daysBeforeDue() const {
    return nextDueDate().numberOfDaysAfter_DL(Date::today_DL());
}
QString ScheduledItem::state() const {
    return due_state::state(nextDueDate(), Date::today_DL());
}
bool ScheduledItem::shouldRemind() const {
    return due_state::shouldRemind(reminderDays(), nextDueDate(), Date::today_DL());
}
bool ScheduledItem::shouldColorRed() const {
    return isDue() || shouldRemind();
}

// Each call builds a new schedule and unarchives the stored rules again, so a loop over many days
// is cheaper with one schedule() held outside it.
bool ScheduledItem::includes(const Date& day) const {
    return schedule().includes(day);
}

QList<Date> ScheduledItem::upcomingDatesUntil(const Date& lastDay, int32_t limit) const {
    return schedule().upcomingDatesUntil(lastDay, limit);
}

QList<Date> ScheduledItem::upcomingDatesUntil(const Date& lastDay) const {
    return schedule().upcomingDatesUntil(lastDay);
}

// ---- advancing

bool ScheduledItem::adjustNextDueDate() {
    const std::optional<Date> first = schedule().firstOccurrence();
    if (!first)
        return false;
    // Written only when the day differs, so an item already on its pattern is not modified.
    if (*first != nextDueDate())
        setNextDueDate(*first);
    return true;
}

// Moves to the next occurrence without recording a transaction. The item is deleted when nothing
// follows, so a caller must not go on using it afterwards without knowing which case applied.
void ScheduledItem::skip() {
    const RepeatSchedule current = schedule();
    // endsAfter counts the occurrences left, including the current one: 3 becomes 2 after a skip,
    // while 1 means this was the last and the item goes. Without a count the item ends only when
    // the schedule finds no following day.
    const bool lastOccurrence = !current.repeats() || (current.endsAfter && *current.endsAfter <= 1);
    // Worked out from the copy taken above, before any field changes, so the count and the date
    // move on from the same state.
    const std::optional<Date> following = lastOccurrence ? std::nullopt : current.followingOccurrence();
    if (!following) {
        managedObjectContext()->deleteObject(this);
        return;
    }
    if (current.endsAfter)
        setEndsAfter(*current.endsAfter - 1);
    setNextDueDate(*following);
    // The flag belonged to the occurrence just left; cleared, it lets checkReminders() report the
    // next one.
    setHasReminded(false);
}

std::optional<Error> ScheduledItem::createActualTransactionWithDate(const Date& date, const Decimal& amount,
                                                                    CategoryDL* category,
                                                                    const QString& notes,
                                                                    std::optional<qint64> checkNumber) {
    Account* source = account();
    // An item can lose its account in a merge before the repair deletes it; paying it records nothing.
    if (source == nullptr)
        return Error::make(DucatelGeneralError, 1, QStringLiteral("The scheduled item has no account."));
    Account* destination = toAccount();
    // The destination amount is worked out first, so that a failed conversion records nothing.
    std::optional<Decimal> destinationAmount;
    if (destination != nullptr) {
        // The exchange takes the signed amount as it leaves the source. A transfer of -50 at a
        // rate of 0.9 gives -45, which is negated below, so the destination receives 45.
        const ExchangeResult exchanged =
            HomeCurrency(*source->managedObjectContext())
                .exchange(amount, source->currencyCode(), destination->currencyCode());
        if (!exchanged.ok())
            return *exchanged.error;
        destinationAmount = exchanged.amount;
    }
    scheduled_money::recordTransaction(*source, date, title(), amount, category, notes, checkNumber);
    // Both sides share date, title, category and check number, but the notes go to the source side
    // only. The dereference is sound because a transfer without a converted amount has already
    // returned.
    if (destination != nullptr)
        scheduled_money::recordTransaction(*destination, date, title(), destinationAmount->negate_dl(),
                                           category, QString(), checkNumber);
    return std::nullopt;
}

std::optional<Error> ScheduledItem::payWithDate(const Date& date, const Decimal& amount, CategoryDL* category,
                                                const QString& notes, std::optional<qint64> checkNumber) {
    // Recording comes before any change to the item, so after an error its notes, due date and
    // count are as before and the payment can be tried again.
    if (std::optional<Error> error =
            createActualTransactionWithDate(date, amount, category, notes, checkNumber))
        return error;
    // Must precede skip(), which may delete the item. If the item lives on, it carries the notes
    // of this payment to its next occurrence.
    setNotes(notes);
    skip();
    return std::nullopt;
}

// ---- wording

QString ScheduledItem::repeatDescription() const {
    return schedule().repeatDescription();
}

QString ScheduledItem::fullURL() const {
    const QString address = paymentURL();
    // No address stays a null string, so callers can tell it from a link.
    if (address.isNull())
        return QString();
    if (address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return address;
    return QStringLiteral("http://%1").arg(address);
}

// ---- repairs

void ScheduledItem::fixRepeatSettings() {
    RepeatSchedule fixed = schedule();
    fixed.fixRepeatSettings();
    setSchedule(fixed);
}

// Brings a transfer to the sign that validateAmountIsExpenseIfIsTransfer() demands: an amount of
// 25 becomes -25. Items that are not transfers keep their sign, since for them it tells a deposit
// from an expense.
void ScheduledItem::fixTransferAmount() {
    if (isTransfer() && amount().isIncome_dl())
        setAmount(amount().negate_dl());
}

// ---- validation

bool ScheduledItem::validateForInsert(std::optional<Error>& error) {
    // Both results are stored before they are combined. Joining the calls directly with && would
    // skip the record's own checks whenever the platform's fail.
    const bool platformValid = Entity::validateForInsert(error);
    const bool recordValid = runRecordChecks(error);
    return platformValid && recordValid;
}

bool ScheduledItem::validateForUpdate(std::optional<Error>& error) {
    const bool platformValid = Entity::validateForUpdate(error);
    const bool recordValid = runRecordChecks(error);
    return platformValid && recordValid;
}

bool ScheduledItem::runRecordChecks(std::optional<Error>& error) const {
    // Every check runs, so that one save reports every broken rule.
    bool valid = validateReminderFields(error);
    // The call stands left of && on purpose: with valid first, an earlier failure would keep this
    // check from running.
    valid = validateURLAndNoteCannotBothBeSet(error) && valid;
    valid = validateRepeatSettings(error) && valid;
    valid = validateNextDueDayFallsOnRepeatPattern(error) && valid;
    valid = validateAmountIsExpenseIfIsTransfer(error) && valid;
    return valid;
}

namespace {
// Goes through reportError() because the checks share one error slot, and returns false so that a
// check can report and fail in a single statement.
bool fail(std::optional<Error>& slot, int code, const QString& message) {
    ManagedObject::reportError(slot, Error::make(DLDucatelErrorDomain, code, message));
    return false;
}
} // namespace

bool ScheduledItem::validateReminderFields(std::optional<Error>& error) const {
    if (!hasReminder() && hasReminded())
        return fail(error, DLScheduledItemHasRemindedIsYesWhenNoReminderError,
                    QStringLiteral("hasReminded should be NO when reminder is not set."));
    return true;
}

bool ScheduledItem::validateURLAndNoteCannotBothBeSet(std::optional<Error>& error) const {
    if (!paymentURL().isNull() && !paymentInstructions().isNull())
        return fail(error, DLScheduledItemHasBothInstructionAndURLError,
                    QStringLiteral("URL and instruction cannot both be set."));
    return true;
}

bool ScheduledItem::validateRepeatSettings(std::optional<Error>& error) const {
    if (const std::optional<QString> code = schedule().invalidSettingsCode())
        return fail(error, DLScheduledItemRepeatSettingInvalidError,
                    QStringLiteral("Repeat setting is invalid. (%1)").arg(*code));
    return true;
}

bool ScheduledItem::validateNextDueDayFallsOnRepeatPattern(std::optional<Error>& error) const {
    // Only repeating items have a pattern to fall on. After a change of the repeat settings the
    // old due date may be off it; adjustNextDueDate() moves it to the first occurrence before
    // saving.
    if (repeats() && !includes(nextDueDate()))
        return fail(error, DLScheduledItemNextDueDateInvalidError, QStringLiteral("Next due date invalid."));
    return true;
}

bool ScheduledItem::validateAmountIsExpenseIfIsTransfer(std::optional<Error>& error) const {
    if (isTransfer() && amount().isIncome_dl())
        return fail(error, DLScheduledItemTransferAmountInvalidError,
                    QStringLiteral("Transfer amount invalid"));
    return true;
}

// ---- class-level

RepeatRule ScheduledItem::componentForDate(const Date& day, const QString& repeatType) {
    // The caller must pass a repeat type for which RepeatSchedule has a component; the assertion
    // guards the dereference below.
    const std::optional<RepeatRule> rule = RepeatSchedule::componentForDate(day, repeatType);
    DL_ASSERT(rule.has_value(), "");
    return *rule;
}

// Returns one flat list in which each state name is followed by its items. Two due items and one
// later item give: due, item, item, later, item. States without items are left out, heading
// included.
QList<ScheduledItem::GroupEntry> ScheduledItem::groupedItemsInContext(ObjectContext& context) {
    // The position in this list picks the group, so every state that due_state::state() can return
    // must be listed here. It is also the order of the headings.
    const QStringList order{DLScheduledItemStateDue, DLScheduledItemStateWithin7Days,
                            DLScheduledItemStateWithin30Days, defineDLScheduledItemStateLater};
    QList<QList<ScheduledItem*>> groups(order.size());
    // Read once, so that all items are judged against the same day even if midnight passes during
    // the loop.
    const Date today = Date::today_DL();
    for (ScheduledItem* item : allInContext(context))
        groups[order.indexOf(due_state::state(item->nextDueDate(), today))].append(item);
    QList<GroupEntry> result;
    for (qsizetype index = 0; index < order.size(); ++index) {
        QList<ScheduledItem*>& items = groups[index];
        if (items.isEmpty())
            continue;
        // Stable, so items due on the same day keep the order of the fetch.
        std::stable_sort(items.begin(), items.end(),
                         [](const ScheduledItem* left, const ScheduledItem* right) {
                             return left->nextDueDate() < right->nextDueDate();
                         });
        result.append(order.at(index));
        for (ScheduledItem* item : items)
            result.append(item);
    }
    return result;
}

QVariantMap ScheduledItem::descriptionOfDueDate(const Date& dueDate, const Date& today) {
    return due_state::descriptionOfDueDate(dueDate, today);
}

QVariantMap ScheduledItem::descriptionOfDueDate(const Date& dueDate) {
    return descriptionOfDueDate(dueDate, Date::today_DL());
}

qint64 ScheduledItem::countRedItems() {
    const QList<ScheduledItem*> items = all_dl();
    return std::count_if(items.begin(), items.end(),
                         [](const ScheduledItem* item) { return item->shouldColorRed(); });
}

// Returns only the items whose reminder has newly become due and marks them, so a second call on
// the same day does not return them again. The marks are changes in the context and last only if
// it is saved.
QList<ScheduledItem*> ScheduledItem::checkReminders(ObjectContext& context) {
    QList<ScheduledItem*> reminded;
    for (ScheduledItem* item : allInContext(context)) {
        const bool remind = item->shouldRemind();
        if (remind && !item->hasReminded()) {
            reminded.append(item);
            item->setHasReminded(true);
        } else if (!remind && item->hasReminded()) {
            // Once the reminder no longer applies, for example after the due date was moved
            // further away, the mark is taken back so that the item can be reported again.
            item->setHasReminded(false);
        }
    }
    return reminded;
}

QList<ScheduledItem*> ScheduledItem::checkReminders() {
    return checkReminders(mainContext());
}

QSet<ScheduledItem*> ScheduledItem::allWithExchangedTransfer(ObjectContext& context) {
    QSet<ScheduledItem*> exchanged;
    // The predicate guarantees a destination, which is why toAccount() is dereferenced unchecked
    // below; the source has no such guarantee and is tested.
    for (ScheduledItem* item : findByPredicate(Key(QStringLiteral("toAccount")).isNotNull(), context)) {
        if (item->account() != nullptr &&
            scheduled_money::haveDifferentCurrencies(*item->account(), *item->toAccount()))
            exchanged.insert(item);
    }
    return exchanged;
}

QSet<ScheduledItem*> ScheduledItem::allWithExchangedTransfer() {
    return allWithExchangedTransfer(mainContext());
}

// ---- projection and summaries

namespace {
// Joins the occurrences of the context's items into one list by day. The running balances of both
// projections below depend on this order.
QList<UpcomingTransaction> gatherOccurrences(const Date& lastDay, ObjectContext& context) {
    QList<UpcomingTransaction> records;
    for (const ScheduledItem* item : ScheduledItem::allInContext(context))
        records.append(item->upcomingTransactionsUntil(lastDay));
    // Stable: occurrences on one day keep the order of the items.
    std::stable_sort(records.begin(), records.end(),
                     [](const UpcomingTransaction& left, const UpcomingTransaction& right) {
                         return left.date() < right.date();
                     });
    return records;
}
} // namespace

// Yields one record per occurrence, holding the item and the day. The two projections fill in
// amount, currency and running balance afterwards.
QList<UpcomingTransaction> ScheduledItem::upcomingTransactionsUntil(const Date& lastDay) const {
    QList<UpcomingTransaction> records;
    for (const Date& date : upcomingDatesUntil(lastDay))
        records.append(UpcomingTransaction(self(), date));
    return records;
}

// Projects the total over all accounts. Each record shows its amount in the account's own
// currency, while the running balance adds up the amounts converted by toHome(), so startBalance
// must be in the home currency.
QList<UpcomingTransaction> ScheduledItem::upcomingTransactionsUntil(const Date& lastDay,
                                                                    const Decimal& startBalance,
                                                                    ObjectContext& context) {
    QList<UpcomingTransaction> records = gatherOccurrences(lastDay, context);
    HomeCurrency converter(context);
    // Each account's currency is looked up once, not once per occurrence.
    QHash<const Account*, Currency*> currencies;
    Decimal balance = startBalance;
    for (UpcomingTransaction& record : records) {
        const ScheduledItem* item = record.scheduledTransaction();
        const Account* source = item->account();
        record.setAmount(item->amount());
        if (source != nullptr && !currencies.contains(source))
            currencies.insert(source, source->currency());
        // An item without an account gets no currency, yet stays in the list.
        record.setAmountCurrency(source == nullptr ? nullptr : currencies.value(source));
        // Money moved between two of the user's accounts does not change their total.
        if (!item->isTransfer())
            balance += converter.toHome(item->amount(), source, "scheduled amount");
        record.setRunningBalance(balance);
    }
    return records;
}

// Projects a single account, so amounts and balance are in that account's currency, and
// startBalance must be too. Here a transfer does count, with its sign depending on which side the
// account is. The account must not be null.
QList<UpcomingTransaction> ScheduledItem::upcomingTransactionsForAccount(Account* account,
                                                                         const Date& lastDay,
                                                                         const Decimal& startBalance,
                                                                         ObjectContext& context) {
    QList<UpcomingTransaction> records = gatherOccurrences(lastDay, context);
    records.removeIf([account](const UpcomingTransaction& record) {
        const ScheduledItem* item = record.scheduledTransaction();
        // Kept when the account is on either side, so incoming transfers appear as well.
        return item->account() != account && item->toAccount() != account;
    });
    Currency* accountCurrency = account->currency();
    HomeCurrency converter(context);
    Decimal balance = startBalance;
    for (UpcomingTransaction& record : records) {
        const ScheduledItem* item = record.scheduledTransaction();
        Decimal amount = item->amount();
        // The filter above kept only items that touch the account, so a transfer from elsewhere
        // must be coming in. A stored -50 becomes 50 and is then converted from the source's
        // currency.
        if (item->isTransfer() && item->account() != account) {
            // The receiving side: the money comes in, in this account's currency.
            amount = amount.negate_dl();
            // With the source account gone there is no currency to convert from, and the negated
            // amount is used as it is.
            if (item->account() != nullptr)
                amount = converter.convertBetween(amount, item->account()->currencyCode(),
                                                  account->currencyCode(), "transfer into an account");
        }
        record.setAmount(amount);
        record.setAmountCurrency(accountCurrency);
        // A transfer from the account to itself still shows its amount, but leaves the balance
        // where it was.
        const bool toItself = item->isTransfer() && item->account() == item->toAccount();
        if (!toItself)
            balance += amount;
        record.setRunningBalance(balance);
    }
    return records;
}

// Sums the repeating items in the home currency, without transfers. Mode 1 gives expenses per
// month, 2 everything per month, 3 expenses per year, and any other value everything per year.
// Deposits and expenses keep their signs, so "everything" is a net figure.
Decimal ScheduledItem::summaryFor(int mode, ObjectContext& context) {
    const bool expensesOnly = mode == 1 || mode == 3;
    const bool perMonth = mode == 1 || mode == 2;
    HomeCurrency converter(context);
    Decimal total;
    for (const ScheduledItem* item : allInContext(context)) {
        if (!item->repeats() || item->isTransfer() || (expensesOnly && item->isDeposit()))
            continue;
        const Date due = item->nextDueDate();
        // Amounts of different currencies are added only once they are in the home currency.
        const Decimal amount = converter.toHome(item->amount(), item->account(), "scheduled amount");
        if (item->repeatType() == RepeatSchedule::month) {
            // Occurrences are counted over the twelve months from the due date and spread evenly:
            // four of -90 add -90 * 4 / 12 = -30 per month. The window stops a day short of the
            // same date next year, which belongs to the following round.
            const qsizetype count = item->upcomingDatesUntil(due.monthsLater_DL(12).daysAgo_DL(1)).size();
            total += *(amount * Decimal(int64_t{count})).dividedBy(Decimal(12));
        } else if (item->repeatType() == RepeatSchedule::week) {
            // Weekly items are counted over the one month from their due date, not averaged over a
            // year. Five occurrences of -10 add -50, and a month holding only four adds -40.
            // Repeat types other than month and week add nothing.
            const qsizetype count = item->upcomingDatesUntil(due.monthsLater_DL(1).daysAgo_DL(1)).size();
            total += amount * Decimal(int64_t{count});
        }
    }
    // The total is monthly up to here, so a yearly figure is twelve times it: -50 a month becomes
    // -600.
    return perMonth ? total : total * Decimal(12);
}
