#include "platform/foundation/UserDefaults.h"

#include <QSettings>

namespace {
QString testFile;
}

UserDefaults::UserDefaults()
    : settings_(testFile.isEmpty() ? std::make_unique<QSettings>()
                                   : std::make_unique<QSettings>(testFile, QSettings::IniFormat)) {}

UserDefaults& UserDefaults::standard() {
    static std::unique_ptr<UserDefaults> instance;
    if (!instance)
        instance.reset(new UserDefaults());
    return *instance;
}

void UserDefaults::useFileForTesting(const QString& path) {
    testFile = path;
    UserDefaults& defaults = standard();
    defaults.settings_ = path.isEmpty() ? std::make_unique<QSettings>()
                                        : std::make_unique<QSettings>(path, QSettings::IniFormat);
    defaults.registered_.clear();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    if (settings_->contains(key))
        return settings_->value(key);
    return registered_.value(key);
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    if (!value.isValid())
        settings_->remove(key);
    else if (!settings_->contains(key) || settings_->value(key) != value)
        // A value set again as it is leaves nothing to write: the next synchronize costs no file written
        // and flushed to the disk (an edit remembers its account at every save).
        settings_->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    settings_->remove(key);
}

void UserDefaults::synchronize() {
    settings_->sync();
}
