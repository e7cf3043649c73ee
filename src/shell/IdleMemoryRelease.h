#pragma once

#include <QObject>
#include <QTimer>

// Gives memory back once the person has left the window alone for a moment: the main connection's page
// cache (the file stays in the system's cache, so reading it again is cheap) and the heap the C library
// keeps after large lists were freed (a list of All Accounts replaced by another leaves tens of megabytes
// that it would otherwise hold until the process ends). Installed on the application, it watches the
// person's keys, clicks and wheel turns; `schedule` counts as one of them.
class IdleMemoryRelease : public QObject {
    Q_OBJECT
public:
    explicit IdleMemoryRelease(QObject* parent = nullptr, int idleMilliseconds = 1500);

    void schedule();

signals:
    // The caches were let go (the heap's trim runs on after it, off the main thread).
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();

    QTimer timer_;
};
