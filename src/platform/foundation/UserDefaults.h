#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class QSettings;

// The user's preferences under the keys the system names ("DLLastBackupTime", ...), kept with QSettings.
// Registered defaults answer for keys that were never set. Tests point it at a file of their own.
class UserDefaults {
public:
    static UserDefaults& standard();
    // Tests: keep the values in this file instead of the user's settings (an empty path restores them).
    static void useFileForTesting(const QString& path);

    void registerDefaults(const QVariantMap& defaults);
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const { return objectForKey(key).toBool(); }
    QString stringForKey(const QString& key) const { return objectForKey(key).toString(); }
    qint64 integerForKey(const QString& key) const { return objectForKey(key).toLongLong(); }
    // Setting the value a key already holds changes nothing, and leaves synchronize nothing to write.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    void synchronize();

private:
    UserDefaults();
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};
