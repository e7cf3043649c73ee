#pragma once

#include "import/Analytics.h"

// The analytics sink of this build: events are dropped. No analytics service is configured, and nothing
// is sent while none is.
class NullAnalytics : public Analytics {
public:
    void track(const QString&, const QVariantMap&) override {}
};
