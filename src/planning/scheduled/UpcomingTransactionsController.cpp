/*
 * Builds the list of scheduled occurrences to come, each with a running balance, for one account
 * or for all. An account's list is complete when showForAccount() returns; the list for all
 * accounts starts from zero, and a background thread reads the overall balance and posts it back
 * to be added to the rows. A generation number, raised by each showing, ties an answer to the rows
 * it was asked for.
 */
#include "planning/scheduled/UpcomingTransactionsController.h"

#include "model/Account.h"
#include "model/HomeCurrency.h"
#include "model/ScheduledItem.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/DateText.h"

#include <QCoreApplication>
#include <QThread>

UpcomingTransactionsController::UpcomingTransactionsController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

// A reader that has finished and been deleted has left a null pointer here; the others are waited
// for.
UpcomingTransactionsController::~UpcomingTransactionsController() {
    for (const QPointer<QThread>& reader : std::as_const(readers_))
        if (reader)
            reader->wait();
}

Account* UpcomingTransactionsController::account() const {
    return account_ ? Account::findByID(*account_, context_) : nullptr;
}

void UpcomingTransactionsController::showForAccount(Account* account) {
    // Outdates a balance still being read for an earlier showing; applyStartBalance() will drop
    // it.
    ++generation_;
    const Date end = Date::today_DL().monthsLater_DL(kMonthsAhead);
    if (account != nullptr) {
        account_ = account->objectID();
        upcomingTransactions_ =
            ScheduledItem::upcomingTransactionsForAccount(account, end, account->balance(), context_);
        balancesKnown_ = true;
        title_ = QStringLiteral("Projection for %1").arg(account->name());
        balanceCurrencyCode_ = account->currencyCode();
        return;
    }
    account_.reset();
    // The balances run from zero until the overall balance is known, then move by it.
    upcomingTransactions_ = ScheduledItem::upcomingTransactionsUntil(end, Decimal(0), context_);
    // With no rows there is nothing to add a start balance to, so no thread is started.
    balancesKnown_ = upcomingTransactions_.isEmpty();
    title_ = QStringLiteral("Projection for %1").arg(QStringLiteral("All Accounts"));
    balanceCurrencyCode_ = HomeCurrency::codeInContext(context_);
    if (!balancesKnown_)
        readOverallBalance();
}

void UpcomingTransactionsController::readOverallBalance() {
    readers_.removeAll(nullptr);
    // The shared pointer keeps the store alive for as long as the thread works on it.
    const std::shared_ptr<PersistentStore> store = context_.store().shared_from_this();
    const quint64 generation = generation_;
    const QPointer<UpcomingTransactionsController> self(this);
    QThread* reader = QThread::create([store, generation, self] {
        std::unique_ptr<ObjectContext> context = store->newContext();
        if (!context)
            return;
        const Decimal start = Account::overallBalanceInContext(*context);
        // Posted to the application object, whose life is not tied to this controller's; self is
        // tested there, on the main thread, as the controller may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, start] {
                if (self)
                    self->applyStartBalance(generation, start);
            },
            Qt::QueuedConnection);
    });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    readers_.append(reader);
    reader->start();
}

void UpcomingTransactionsController::applyStartBalance(quint64 generation, const Decimal& startBalance) {
    // A later showing has asked again: this answer is for rows no longer shown.
    if (generation != generation_ || balancesKnown_)
        return;
    // Each balance already holds the amounts up to its row, so one shift is enough: rows at -50
    // and 150 with a start of 1000 become 950 and 1150. A second shift would count the start
    // twice, hence the balancesKnown_ test above.
    for (UpcomingTransaction& record : upcomingTransactions_)
        record.setRunningBalance(record.runningBalance().value_or(Decimal(0)) + startBalance);
    balancesKnown_ = true;
    emit balancesChanged();
}

QString UpcomingTransactionsController::friendlyDate(const Date& date, const Date& today) {
    switch (date.numberOfDaysAfter_DL(today)) {
    case -1:
        return QStringLiteral("Yesterday");
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        break;
    }
    return DateText::mediumDate(date);
}

QString UpcomingTransactionsController::friendlyDate(const Date& date) {
    return friendlyDate(date, Date::today_DL());
}
