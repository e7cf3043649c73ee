#include "shell/IdleMemoryRelease.h"

#include "platform/data/ObjectContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThreadPool>

#include <sqlite3.h>

#include <malloc.h>

IdleMemoryRelease::IdleMemoryRelease(QObject* parent, int idleMilliseconds) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(idleMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &IdleMemoryRelease::release);
    QCoreApplication::instance()->installEventFilter(this);
}

void IdleMemoryRelease::schedule() {
    timer_.start();
}

bool IdleMemoryRelease::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        timer_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void IdleMemoryRelease::release() {
    if (ObjectContext* context = ObjectContext::mainContext())
        sqlite3_db_release_memory(context->connection());
    // Trimming walks the whole heap for a few milliseconds: on a worker the window goes on drawing and
    // answering meanwhile (an allocation it makes may wait for the heap's lock a moment).
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    emit released();
}
