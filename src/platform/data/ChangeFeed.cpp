/*
 * Brings notices from the posting thread to the thread the feed lives on: each post wraps its
 * signal in a lambda, which `deliver` runs at once or queues there.
 */
#include "platform/data/ChangeFeed.h"

#include <QCoreApplication>
#include <QThread>

ChangeFeed::ChangeFeed() {
    qRegisterMetaType<ChangeSet>();
    if (QCoreApplication* application = QCoreApplication::instance())
        moveToThread(application->thread());
}

ChangeFeed& ChangeFeed::shared() {
    static ChangeFeed* feed = new ChangeFeed; // never destroyed: posts may come while the process ends
    return *feed;
}

template <class Emit> void ChangeFeed::deliver(Emit emitOnFeedThread) {
    if (QThread::currentThread() == thread())
        emitOnFeedThread();
    else
        QMetaObject::invokeMethod(this, emitOnFeedThread, Qt::QueuedConnection);
}

void ChangeFeed::post(const ChangeSet& changes) {
    if (changes.isEmpty())
        return;
    // The lambda holds its own copy of the set, since a queued call may run after the caller's set
    // is gone.
    deliver([this, changes] { emit this->changes(changes); });
}

void ChangeFeed::postSaved() {
    deliver([this] { emit saved(); });
}

void ChangeFeed::postRefreshAll() {
    deliver([this] { emit refreshAll(); });
}
