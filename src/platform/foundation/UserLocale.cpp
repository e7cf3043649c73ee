#include "platform/foundation/UserLocale.h"

#include <QLocale>
#include <QMutex>

namespace {
QMutex localeMutex;
std::optional<QString> fixedIdentifier;
} // namespace

QString UserLocale::currentIdentifier() {
    {
        QMutexLocker lock(&localeMutex);
        if (fixedIdentifier)
            return *fixedIdentifier;
    }
    // The POSIX "C" locale names no country; its numbers and dates read best as United States English.
    const QString name = QLocale::system().name();
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return name;
}

void UserLocale::setCurrentIdentifier(std::optional<QString> identifier) {
    QMutexLocker lock(&localeMutex);
    fixedIdentifier = std::move(identifier);
}
