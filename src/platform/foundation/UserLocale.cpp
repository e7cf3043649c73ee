#include "platform/foundation/UserLocale.h"

#include <QLocale>
#include <QMutex>

namespace {
QMutex localeMutex;
std::optional<QString> fixedIdentifier;

// The desktop's region: GNOME and KDE set the format categories (LC_TIME, LC_NUMERIC, LC_MONETARY) to the
// region the person chose, apart from the language of the texts (LANG, LC_MESSAGES), which is all that
// QLocale::system().name() reports. "en_IE.UTF-8" and "de_DE@euro" name the locales en_IE and de_DE.
QString regionFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    }
    return QLocale::system().name();
}
} // namespace

QString UserLocale::currentIdentifier() {
    {
        QMutexLocker lock(&localeMutex);
        if (fixedIdentifier)
            return *fixedIdentifier;
    }
    // The POSIX "C" locale names no country; its numbers and dates read best as United States English.
    const QString name = regionFromEnvironment();
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return name;
}

void UserLocale::setCurrentIdentifier(std::optional<QString> identifier) {
    QMutexLocker lock(&localeMutex);
    fixedIdentifier = std::move(identifier);
}
