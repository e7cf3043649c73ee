#pragma once

#include <QObject>
#include <QTimer>

// Reminds of scheduled items as they come due: once a minute and after every save that wrote something,
// the items whose reminder period has begun and that were not reminded of yet are marked as reminded,
// saved through the central save, and shown as desktop notifications (title the item's, text its due
// day and amount). Each occurrence reminds once; skipping, paying or moving an item lets it remind again.
// Nothing happens before the main window is up, while a sheet or alert is open, or while the
// application is shutting down.
class ScheduledReminders : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 60 * 1000;

    // Starts the checks for the rest of the run (once).
    static void install();
    static ScheduledReminders* shared();

    // Checks now; answers how many reminders were shown.
    int checkReminders();

private:
    ScheduledReminders();
    void scheduleCheck();

    QTimer timer_;
    bool checkPending_ = false;
    bool checking_ = false;
};
