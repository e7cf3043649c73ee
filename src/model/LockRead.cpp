/*
 * Runs one keyring read on its own thread and carries the answer back to the main thread through a
 * queued call. The result and the waiting callback can arrive in either order; deliver() acts only
 * once both are there.
 */
#include "model/LockRead.h"

#include "model/ApplicationPassword.h"

#include <QCoreApplication>
#include <QThread>

std::shared_ptr<LockRead> LockRead::begin() {
    std::shared_ptr<LockRead> read(new LockRead);
    ApplicationPassword::LockQuestion question = ApplicationPassword::lockQuestion();
    // The thread holds only a weak reference: if the caller drops the returned pointer, the late
    // answer is discarded.
    std::weak_ptr<LockRead> reader = read;
    QThread* thread = QThread::create([question = std::move(question), reader] {
        const PasswordStore::Result answer = question.store->read(question.service, question.account);
        // Taken on the main thread, by the read's object while it lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [reader, answer] {
                if (const std::shared_ptr<LockRead> read = reader.lock(); read && !read->lockExpected_) {
                    read->lockExpected_ = ApplicationPassword::isLockExpected(answer);
                    read->deliver();
                }
            },
            Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("Keyring"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return read;
}

LockRead::~LockRead() = default;

void LockRead::whenKnown(QObject* receiver, std::function<void(bool lockExpected)> answer) {
    receiver_ = receiver;
    answer_ = std::move(answer);
    if (lockExpected_)
        QMetaObject::invokeMethod(this, &LockRead::deliver, Qt::QueuedConnection);
}

void LockRead::deliver() {
    if (!lockExpected_ || !answer_)
        return;
    // Emptied before the call, so the callback may itself call whenKnown() and a second queued
    // deliver() finds nothing to do.
    std::function<void(bool)> answer = std::exchange(answer_, {});
    if (receiver_)
        answer(*lockExpected_);
}
