#pragma once

#include "model/CurrencyFormatter.h"
#include "platform/foundation/NotificationCenter.h"

#include <QString>

#include <functional>

class ObjectContext;

// Shared entry points of the data model: the currency formatters through which every screen and printout
// turns an amount into text. Each call makes a new formatter that the caller owns and may adjust.
class General {
public:
    // Screen: negatives always with the locale's minus sign, never in parentheses.
    static CurrencyFormatter formatterForCurrency(const QString& currencyCode);
    static CurrencyFormatter formatterForHomeCurrency();
    // Print: negatives always in parentheses.
    static CurrencyFormatter printFormatterForCurrency(const QString& currencyCode);
    static CurrencyFormatter printFormatterForHomeCurrency();

    // The home currency code comes from the settings record; its owner connects it here. Until then, or
    // when the provider answers an empty code, home amounts use the locale's own currency.
    static void setHomeCurrencyCodeProvider(std::function<QString()> provider);
    static QString homeCurrencyCode();

    // The main context: the one every operation without a context works on. Set by the application
    // once the store is open (and by tests), through ObjectContext::setMainContext.
    static ObjectContext* moc();
    // A notification named "DummyNotification" without object, for handlers that ignore theirs.
    static NotificationCenter::Notification dummyNotification();
};
