#include "model/General.h"

#include "platform/data/ObjectContext.h"

ObjectContext* General::moc() {
    return ObjectContext::mainContext();
}

void General::setMoc(ObjectContext* context) {
    ObjectContext::setMainContext(context);
}

NotificationCenter::Notification General::dummyNotification() {
    return NotificationCenter::Notification{QStringLiteral("DummyNotification"), nullptr, {}};
}
