#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// Whether start-up must lock (ApplicationPassword::isLockExpected), asked of the keyring on a thread of
// its own, so that the start can go on while the keyring answers over the session bus. The thread runs an
// event loop of its own for the keyring's calls. What to ask is taken on the main thread when the read
// begins, and the answer is taken there too (it keeps the record of the last answer in step), once.
class LockRead : public QObject {
    Q_OBJECT
public:
    // Main thread.
    static std::shared_ptr<LockRead> begin();
    ~LockRead() override;

    // `answer` runs on the main thread once the keyring has answered (queued, also when it has already),
    // unless `receiver` is gone by then. One answer is waited for at a time: a later call replaces it.
    void whenKnown(QObject* receiver, std::function<void(bool lockExpected)> answer);
    std::optional<bool> lockExpected() const { return lockExpected_; }

private:
    LockRead() = default;
    void deliver();

    std::optional<bool> lockExpected_;
    QPointer<QObject> receiver_;
    std::function<void(bool)> answer_;
};
