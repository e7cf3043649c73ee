/*
 * Keeps a plain pointer to the installed event sink, without owning it, and forwards events to it.
 */
#include "platform/analytics/Analytics.h"

namespace {
Analytics* installedSink = nullptr;
}

Analytics* Analytics::shared() {
    return installedSink;
}

void Analytics::setShared(Analytics* sink) {
    installedSink = sink;
}

void Analytics::trackEvent(const QString& event, const QVariantMap& properties) {
    if (installedSink)
        installedSink->track(event, properties);
}
