#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

// Named notifications ("RefreshAllViews", "DL Categories Changed", ...), delivered synchronously:
// every observer has run when post() returns. Used on the main thread.
class NotificationCenter {
public:
    struct Notification {
        QString name;
        const void* object = nullptr;
        QVariantMap userInfo;
    };
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // An observer of `name` (all notifications when empty) from any object, or only from `object`.
    Token addObserver(const QString& name, Handler handler, const void* object = nullptr);
    void removeObserver(Token token);
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Entry {
        Token token;
        QString name;
        const void* object;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Token next_ = 1;
};
