#pragma once

#include "platform/foundation/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One currency as a currency list names it.
struct CurrencyListEntry {
    QString code; // three upper-case letters, ISO 4217
    QString name;
    Decimal rate; // units of this currency for one unit of the list's base; positive, 10 fraction digits
    bool operator==(const CurrencyListEntry& other) const = default;
};

// A currency list, as the application ships it ("DefaultCurrencies.plist") and as the maker's web server
// serves it ("currencies.plist"): a property list with "rates" (dictionaries of "code", "name", "rate")
// and "timestamp" (when the rates were made).
// Invariant: a CurrencyList that exists is whole and well formed: every entry has a three-letter code,
// a name and a positive rate, no code appears twice, and the timestamp is valid. A list that breaks any
// of these is refused as a whole, so a damaged reply can never change part of the currencies.
class CurrencyList {
public:
    QList<CurrencyListEntry> entries;
    QDateTime timestamp; // UTC

    // The list in the given bytes (XML or binary property list), or none with the reason why not.
    static std::optional<CurrencyList> fromData(const QByteArray& data, QString* reason = nullptr);

    // The list bundled with the application.
    static QString bundledListPath();

    // A rate's text read as an exact decimal rounded plain to 10 fraction digits; none for text that
    // spells no number.
    static std::optional<Decimal> decimalFromStringRate(const QString& text);

    // Rates beyond these bounds cannot be real exchange rates; refusing them keeps every conversion
    // ratio far inside the decimal range.
    static const Decimal& largestRate();
    static constexpr int rateFractionDigits = 10;
};
