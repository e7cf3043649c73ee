#pragma once

#include "platform/foundation/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One check of every page of a store file (PersistentStore::checkIntegrity), made on a thread of the
// global pool as soon as it is started. Its answer is asked for separately, before or after the check
// ends, so that the check can begin while the start still has other things to do (the keyring's answer,
// opening the store, building the window) and be answered only once the store it checked is in use.
class StoreCheck {
public:
    using Answer = std::function<void(const std::optional<Error>& damage)>;

    static std::shared_ptr<StoreCheck> start(const QString& path);

    const QString& path() const { return path_; }
    // `answer` is called once, on the main thread, after the check ended: the damage it found, or none.
    void whenDone(Answer answer);

private:
    explicit StoreCheck(QString path) : path_(std::move(path)) {}
    void finish(std::optional<Error> damage);
    static void deliver(Answer answer, std::optional<Error> damage);

    const QString path_;
    std::mutex mutex_;
    bool done_ = false;
    std::optional<Error> damage_;
    Answer answer_;
};
