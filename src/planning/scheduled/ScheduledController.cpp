/*
 * Connects the scheduled screen to the model objects: it reads rows, count and summary from the
 * context, and runs skip and delete behind a confirmation. Both commands hold object IDs while the
 * alert is open and look the items up again afterwards. A confirmed change ends in afterChange(),
 * which saves, notifies and reloads; refreshView() emits refreshed() only after the table model
 * has been reloaded.
 */
#include "planning/scheduled/ScheduledController.h"

#include "model/Account.h"
#include "model/General.h"
#include "model/ScheduledItem.h"
#include "platform/data/ObjectContext.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"

ScheduledController::ScheduledController(ObjectContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void ScheduledController::refreshView() {
    model_.reload(context_);
    emit refreshed();
}

QString ScheduledController::summaryLabelForMode(qint64 mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("Monthly Expense: ");
    case 2:
        return QStringLiteral("Monthly Net: ");
    case 3:
        return QStringLiteral("Annual Expense: ");
    default:
        return QStringLiteral("Annual Net: ");
    }
}

Decimal ScheduledController::summaryValue() const {
    return ScheduledItem::summaryFor(int(summaryMode_), context_);
}

QString ScheduledController::summaryValueText() const {
    CurrencyFormatter formatter = General::formatterForHomeCurrency();
    formatter.setMaximumFractionDigits(2);
    return formatter.stringFromNumber(summaryValue());
}

QString ScheduledController::countText() const {
    const qint64 count = ScheduledItem::countInContext(context_);
    return count == 1 ? QStringLiteral("%1 scheduled transaction").arg(count)
                      : QStringLiteral("%1 scheduled transactions").arg(count);
}

// Mode 1 goes to 2 and any other mode goes to 1, so clicks do not reach the annual modes.
void ScheduledController::statusFieldClicked() {
    summaryMode_ = summaryMode_ == 1 ? 2 : 1;
    emit statusChanged();
}

bool ScheduledController::hasItems() const {
    return ScheduledItem::countInContext(context_) > 0;
}

std::optional<QString> ScheduledController::refusalToAdd() const {
    if (Account::countInContext(context_) == 0)
        return QStringLiteral("A scheduled transaction is paid from, or deposited into, an account. Add an "
                              "account first, then schedule the transaction.");
    return std::nullopt;
}

bool ScheduledController::skip(ScheduledItem* item, QWidget* window) {
    if (item == nullptr)
        return false;
    // Taken before the alert, because the pointer may not outlive the question.
    const ObjectID id = item->objectID();
    const AlertRequest request{
        QStringLiteral("Are you sure you want to skip the scheduled transaction \"%1\"?").arg(item->title()),
        QString(),
        {QStringLiteral("Skip"), Alerts::kCancel},
        0,
        false};
    // 0 is the position of "Skip" in the button list; any other answer leaves the item alone.
    if (Alerts::run(request, window) != 0)
        return false;
    // The item may have gone (a merge) while the question was open.
    item = ScheduledItem::findByID(id, context_);
    // Reloads without saving, so that the vanished item's row leaves the table.
    if (item == nullptr || item->isDeleted()) {
        refreshView();
        return false;
    }
    item->skip();
    afterChange();
    return true;
}

bool ScheduledController::deleteItems(const QList<ScheduledItem*>& items, QWidget* window) {
    if (items.isEmpty())
        return false;
    // The IDs and the message are made while the pointers are still good; after the alert only the
    // IDs are used.
    QList<ObjectID> ids;
    for (const ScheduledItem* item : items)
        ids.append(item->objectID());
    const QString message =
        items.size() == 1
            ? QStringLiteral("Are you sure you want to delete the scheduled transaction \"%1\"?")
                  .arg(items.first()->title())
            : QStringLiteral("Are you sure you want to delete the selected %1 scheduled transactions?")
                  .arg(items.size());
    const AlertRequest request{
        message,
        QStringLiteral("This will not affect transactions that have already been paid or deposited."),
        {QStringLiteral("Delete"), Alerts::kCancel},
        0,
        false};
    const bool confirmed = Alerts::run(request, window) == 0;
    // An item that went while the question was open is passed over, and the others are still
    // deleted.
    if (confirmed)
        for (const ObjectID& id : ids)
            if (ScheduledItem* item = ScheduledItem::findByID(id, context_); item && !item->isDeleted())
                context_.deleteObject(item);
    afterChange();
    return confirmed;
}

// Saves first, so that whoever hears the notification finds the change already saved. The refresh
// at the end also serves a screen that is hidden and therefore ignores the notification.
void ScheduledController::afterChange() {
    save();
    CoreDataController::postRefreshViewsNotification(this);
    refreshView();
}

// Without a handler this does nothing, and the change stays pending in the context.
void ScheduledController::save() {
    if (save_)
        save_();
}
