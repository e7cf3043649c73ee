#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/foundation/UserLocale.h"

#include <QString>
#include <QVariant>

typedef void* UNumberFormat;

// A locale-aware number formatter over ICU's C interface, adjustable in the ways callers adjust one
// (patterns, currency code, fraction digits). Decimals are formatted exactly from their canonical text
// through ICU's decimal formatting; no value ever passes through a binary floating-point number.
// Patterns use ICU's syntax: "positive" or "positive;negative", where "¤" stands for the currency symbol,
// "-" for the locale's minus sign and digits, "#", "," and "." for the number's shape.
class NumberFormatter {
public:
    enum class Style {
        None,     // plain digits, no grouping: "#"
        Currency, // the locale's currency format
    };

    explicit NumberFormatter(Style style = Style::None,
                             const QString& localeIdentifier = UserLocale::numbersIdentifier());
    NumberFormatter(const NumberFormatter& other);
    NumberFormatter& operator=(const NumberFormatter& other);
    NumberFormatter(NumberFormatter&& other) noexcept;
    NumberFormatter& operator=(NumberFormatter&& other) noexcept;
    virtual ~NumberFormatter();

    // The text of a Decimal or a whole number; a null QString for any other value, as nothing is a number
    // that the formatter could write.
    virtual QString stringForObjectValue(const QVariant& value) const;
    QString stringFromNumber(const Decimal& number) const;

    // Both patterns joined by ";". A pattern without an explicit negative part answers "-" and the positive
    // pattern as its negative one, which is how the formatter writes negatives then.
    QString format() const;
    void setFormat(const QString& format);
    QString positiveFormat() const;
    QString negativeFormat() const;
    void setNegativeFormat(const QString& pattern);

    // An ISO 4217 code; it also sets the fraction digits that the currency uses (JPY none, USD two).
    // An empty or malformed code changes nothing, so the locale's own currency stays.
    QString currencyCode() const;
    void setCurrencyCode(const QString& code);

    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);

    // The digit 0 to 9 as this formatter writes it ("٠" to "٩" in a locale with Arabic-Indic digits).
    QString digitSymbol(int digit) const;

protected:
    // What ICU writes for the number with the current settings.
    QString formattedDecimal(const Decimal& number) const;

private:
    void applyPattern(const QString& pattern);
    QString pattern() const;

    UNumberFormat* format_ = nullptr;
};
