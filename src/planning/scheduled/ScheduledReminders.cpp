/*
 * Keeps one shared object that looks for due items on a timer and after saves. Both ways lead to
 * checkReminders(), which goes ahead only when the application is ready, no modal widget is open
 * and the context holds no changes. It collects the due items, saves if that changed the context,
 * and then sends a notification for each. checking_ keeps the check's own save from queuing
 * another check.
 */
#include "planning/scheduled/ScheduledReminders.h"

#include "model/Account.h"
#include "model/General.h"
#include "model/ScheduledItem.h"
#include "planning/scheduled/DueDateDescription.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "widgets/DesktopNotifications.h"

#include <QApplication>

namespace {
ScheduledReminders* sharedReminders = nullptr;
}

void ScheduledReminders::install() {
    if (!sharedReminders)
        sharedReminders = new ScheduledReminders;
}

ScheduledReminders* ScheduledReminders::shared() {
    return sharedReminders;
}

// The application object becomes the parent, so it has to exist before install() is called. It
// deletes this object at its end, and the destroyed handler then resets the shared pointer, so
// shared() answers null.
ScheduledReminders::ScheduledReminders() : QObject(QCoreApplication::instance()) {
    timer_.setInterval(kCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ScheduledReminders::checkReminders);
    timer_.start();
    connect(&ChangeFeed::shared(), &ChangeFeed::saved, this, &ScheduledReminders::scheduleCheck);
    connect(this, &QObject::destroyed, [] { sharedReminders = nullptr; });
}

void ScheduledReminders::scheduleCheck() {
    if (checkPending_ || checking_)
        return;
    // Three saves before the event loop runs again lead to one check. Queuing it also lets the
    // save that sent the signal finish first.
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            checkReminders();
        },
        Qt::QueuedConnection);
}

int ScheduledReminders::checkReminders() {
    AppController* app = AppController::shared();
    if (!app || !app->appIsRunning() || app->isShuttingDown() || !app->window() || checking_)
        return 0;
    // A sheet or an alert is open: its person decides first, and the store stays as it is meanwhile.
    if (QApplication::activeModalWidget())
        return 0;
    ObjectContext& context = *app->managedObjectContext();
    // Pending edits of another part are not saved along with the marks.
    if (context.hasChanges())
        return 0;
    checking_ = true;
    const QList<ScheduledItem*> due = ScheduledItem::checkReminders(context);
    // The marks are saved before the first notification goes out.
    if (context.hasChanges())
        app->save();
    for (const ScheduledItem* item : due) {
        const Date dueDate = item->nextDueDate();
        // An item without an account has its amount formatted in the home currency.
        const QString amount = General::formatterForCurrency(item->account() ? item->account()->currencyCode()
                                                                             : General::homeCurrencyCode())
                                   .stringFromNumber(item->amount());
        const DueDateDescription description = DueDateDescription::of(dueDate);
        QString when = description.text(dueDate);
        // "due in 2 days", "due today"; a date keeps its capital.
        if (description.kind != DueDateDescription::Kind::Date && !when.isEmpty())
            when[0] = when[0].toLower();
        DesktopNotifications::notify(item->title().isEmpty() ? QStringLiteral("Scheduled transaction")
                                                             : item->title(),
                                     QStringLiteral("%1, due %2").arg(amount, when));
    }
    checking_ = false;
    return int(due.size());
}
