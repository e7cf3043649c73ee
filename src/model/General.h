#pragma once

#include "platform/foundation/NotificationCenter.h"

class ObjectContext;

class General {
public:
    // The main context: the one every operation without a context works on. Set by the application
    // once the store is open (and by tests).
    static ObjectContext* moc();
    static void setMoc(ObjectContext* context);
    // A notification named "DummyNotification" without object, for handlers that ignore theirs.
    static NotificationCenter::Notification dummyNotification();
};
