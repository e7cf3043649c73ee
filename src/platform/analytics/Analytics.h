#pragma once

#include <QString>
#include <QVariantMap>

// Where the program's usage events go ("Fetched Transactions from Bank Sync" with its properties). The
// application installs one sink at start-up; with none installed the events are dropped.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void track(const QString& event, const QVariantMap& properties) = 0;

    static Analytics* shared();
    static void setShared(Analytics* sink);
    // Sends the event to the installed sink, if any.
    static void trackEvent(const QString& event, const QVariantMap& properties = {});
};
