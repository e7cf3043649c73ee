#include "platform/foundation/UserLocale.h"

#include <QLocale>
#include <QMutex>

#include <initializer_list>

namespace {
QMutex localeMutex;
std::optional<QString> fixedIdentifier;

// The first of the variables that is set, as the C library reads the categories: LC_ALL over the
// category's own, LANG under it. GNOME and KDE set the format categories to the region the person chose,
// apart from the language of the texts (LANG, LC_MESSAGES), which is all that QLocale::system().name()
// reports. "en_IE.UTF-8" and "de_DE@euro" name the locales en_IE and de_DE.
QString regionFromEnvironment(std::initializer_list<const char*> categories) {
    QString value = qEnvironmentVariable("LC_ALL");
    for (const char* category : categories)
        if (value.isEmpty())
            value = qEnvironmentVariable(category);
    if (value.isEmpty())
        value = qEnvironmentVariable("LANG");
    if (value.isEmpty())
        return QLocale::system().name();
    return value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
}

QString identifierFor(std::initializer_list<const char*> categories) {
    {
        QMutexLocker lock(&localeMutex);
        if (fixedIdentifier)
            return *fixedIdentifier;
    }
    // The POSIX "C" locale names no country; its numbers and dates read best as United States English.
    const QString name = regionFromEnvironment(categories);
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return name;
}
} // namespace

QString UserLocale::numbersIdentifier() {
    return identifierFor({"LC_MONETARY", "LC_NUMERIC"});
}

QString UserLocale::datesIdentifier() {
    return identifierFor({"LC_TIME"});
}

void UserLocale::setCurrentIdentifier(std::optional<QString> identifier) {
    QMutexLocker lock(&localeMutex);
    fixedIdentifier = std::move(identifier);
}
