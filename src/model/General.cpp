#include "model/General.h"

#include "platform/data/ObjectContext.h"

#include <QHash>
#include <QMutex>

namespace {
QMutex providerMutex;
std::function<QString()> homeCurrencyCodeProvider;

bool hasUnquotedMinus(const QString& pattern) {
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char('-') && !quoted)
            return true;
    }
    return false;
}

QString withoutUnquotedMinus(const QString& pattern) {
    QString result;
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char('-') && !quoted)
            continue;
        result.append(c);
    }
    return result;
}
} // namespace

CurrencyFormatter General::formatterForCurrency(const QString& currencyCode) {
    // Made once for each region and currency and copied after: opening a formatter reads the region's data
    // (a sidebar of twenty accounts did it twenty times at every save), a copy does not.
    static QMutex madeMutex;
    static QHash<QString, CurrencyFormatter> made;
    const QString localeIdentifier = UserLocale::numbersIdentifier();
    const QString key = localeIdentifier + u'|' + currencyCode;
    {
        const QMutexLocker lock(&madeMutex);
        if (const auto found = made.constFind(key); found != made.cend())
            return *found;
    }
    CurrencyFormatter formatter(localeIdentifier);
    QString format = formatter.format();
    if (format.contains(QLatin1Char('('))) {
        format.remove(QLatin1Char('('));
        format.remove(QLatin1Char(')'));
        formatter.setFormat(format);
        // Without its parentheses a negative pattern may carry no sign at all (it often equals the
        // positive one); a negative amount must still read as negative, so it gets the minus sign.
        const QString negative = formatter.negativeFormat();
        if (!hasUnquotedMinus(negative)) {
            if (negative == formatter.positiveFormat())
                formatter.setFormat(negative);
            else
                formatter.setNegativeFormat(QLatin1Char('-') + negative);
        }
    }
    formatter.setCurrencyCode(currencyCode);
    const QMutexLocker lock(&madeMutex);
    made.insert(key, formatter);
    return formatter;
}

CurrencyFormatter General::formatterForHomeCurrency() {
    return formatterForCurrency(homeCurrencyCode());
}

CurrencyFormatter General::printFormatterForCurrency(const QString& currencyCode) {
    CurrencyFormatter formatter;
    QString negative = formatter.negativeFormat();
    if (!negative.contains(QLatin1Char('('))) {
        // The parentheses are the sign: a minus inside them as well would say it twice.
        negative = withoutUnquotedMinus(negative);
        formatter.setNegativeFormat(QLatin1Char('(') + negative + QLatin1Char(')'));
    }
    formatter.setCurrencyCode(currencyCode);
    return formatter;
}

CurrencyFormatter General::printFormatterForHomeCurrency() {
    return printFormatterForCurrency(homeCurrencyCode());
}

void General::setHomeCurrencyCodeProvider(std::function<QString()> provider) {
    QMutexLocker lock(&providerMutex);
    homeCurrencyCodeProvider = std::move(provider);
}

QString General::homeCurrencyCode() {
    std::function<QString()> provider;
    {
        QMutexLocker lock(&providerMutex);
        provider = homeCurrencyCodeProvider;
    }
    return provider ? provider() : QString();
}

ObjectContext* General::moc() {
    return ObjectContext::mainContext();
}

NotificationCenter::Notification General::dummyNotification() {
    return NotificationCenter::Notification{QStringLiteral("DummyNotification"), nullptr, {}};
}
