/*
 * Keeps observers in one list in order of registration and calls the matching handlers in that
 * order, directly from the posting call.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler,
                                                          const void* object) {
    // Tokens only count upwards, so a removed observer's token does not come to name a later one.
    const Token token = next_++;
    entries_.push_back({token, name, object, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [token](const Entry& e) { return e.token == token; }),
                   entries_.end());
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    const Notification notification{name, object, userInfo};
    // Observers may add or remove observers while they run: deliver to the ones present now.
    std::vector<Entry> snapshot = entries_;
    // The handler called is the snapshot's copy, so it stays alive even if it removes its own
    // observer.
    for (const Entry& entry : snapshot) {
        // Looks in the live list because an earlier handler may have removed this observer.
        const bool stillObserving = std::any_of(entries_.begin(), entries_.end(),
                                                [&](const Entry& e) { return e.token == entry.token; });
        if (!stillObserving)
            continue;
        if ((entry.name.isEmpty() || entry.name == name) && (!entry.object || entry.object == object))
            entry.handler(notification);
    }
}
