#pragma once

#include "model/CurrencyListDownloader.h"
#include "model/ExchangeResult.h"
#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

// A currency of the currency list; its code is its identity.
class Currency : public Entity<Currency> {
public:
    static constexpr const char* kEntityName = "Currency";
    static EntityDescription describe();

    // Not stored: the currency's code.
    QString cloudID() const override;

    QString code() const;
    void setCode(const QString& value);
    QString name() const;
    void setName(const QString& value);
    std::optional<Decimal> rate() const;
    void setRate(const std::optional<Decimal>& value);

    // The home currency, look-up and order.
    static ObjectContext* moc();
    static QList<Currency*> sorted();
    static QList<Currency*> sortedInContext(ObjectContext& context);
    // `sorted`, with `top` moved to the front when it is in the list.
    static QList<Currency*> sortedWithCurrencyOnTop(const Currency* top);
    // Orderings as negative, zero or positive. Both are strict weak orderings: names compare in the
    // user's language ignoring case, and currencies of equal names go by code.
    int compare(const Currency& other) const;
    // The home currency first, then `compare`. The form without `home` looks the home currency up in
    // the main context on every call; sorting passes it once.
    int compareWithHomeCurrencyOnTop(const Currency& other) const;
    int compareWithHomeCurrencyOnTop(const Currency& other, const Currency* home) const;
    // The currency of the code ("code = %@"); none when there is none.
    static Currency* withCode(const QString& code, ObjectContext& context);
    static Currency* homeCurrencyInContext(ObjectContext& context);
    // The home currency of the main context, whatever this record's context.
    Currency* homeCurrency() const;
    // Sets the settings record's home currency code; the caller saves.
    static void changeUserHomeCurrencyTo(const QString& code, ObjectContext& context);

    // Conversion and rates.
    // `amount` from `source` into `destination` (see CurrencyRates::exchange). A missing currency, or
    // one without a usable rate, gives an error value instead of an amount.
    static ExchangeResult exchange(const Decimal& amount, const Currency* source,
                                   const Currency* destination);
    // This rate ÷ the other's, rounded plain to 10 fraction digits; none without usable rates.
    std::optional<Decimal> rateBasedOn(const Currency& other) const;
    std::optional<Decimal> rateBasedOnHomeCurrency() const;
    static std::optional<Decimal> decimalFromStringRate(const QString& text);

    // The currency list.
    // Fills a store without currencies from the list file (the bundled "DefaultCurrencies.plist").
    static void seedCurrenciesInContext(ObjectContext& context, const QString& path);
    // Applies a list; YES when the rate of a currency already in the store changed. A list that is
    // not whole changes nothing; currencies the list does not name stay as they are.
    static bool updateCurrenciesInContext(ObjectContext& context, const QByteArray& data);
    // The download at launch: fetches the current list in the background and applies it to `context`
    // on the receiver's thread (the application object when none is given), calling `save` once when
    // a rate changed. Requests nothing while no server address is set.
    static void updateCurrenciesInContext(ObjectContext& context, std::function<void()> save,
                                          QObject* receiver = nullptr);
    static void loadRemoteCurrencyData(CurrencyListDownloader::SuccessHandler success,
                                       CurrencyListDownloader::FailureHandler failure,
                                       QObject* receiver = nullptr);

    static const QString ratesUpdatedAtKey; // user default "DLCurrencyRatesUpdatedAt"
};
