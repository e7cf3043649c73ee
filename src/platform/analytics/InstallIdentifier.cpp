/*
 * Reads the stored install identifier and makes one when there is none.
 */
#include "platform/analytics/InstallIdentifier.h"

#include "platform/foundation/UserDefaults.h"

#include <QUuid>

const QString InstallIdentifier::key = QStringLiteral("TLInstallIdentifier");

QString InstallIdentifier::value() {
    UserDefaults& defaults = UserDefaults::standard();
    QString identifier = defaults.stringForKey(key);
    // Empty or damaged text parses to a null UUID, so it is replaced and saved at once.
    if (QUuid::fromString(identifier).isNull()) {
        identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        defaults.setObject(identifier, key);
        defaults.synchronize();
    }
    return identifier;
}
