#pragma once

#include "platform/foundation/Decimal.h"
#include "platform/foundation/UserLocale.h"

#include <QString>

#include <optional>

typedef void* UNumberFormat;

// The number formatter of amount entry: decimal numbers in the user's locale with two fraction digits (or
// none, for whole units), grouped as the locale groups them, rounded half away from zero. Every value is an
// exact Decimal; nothing passes through a binary floating-point number.
//
// Reading is strict, so that a typed amount never silently means another: the locale's digits or ASCII
// digits, the locale's decimal separator, its grouping separator only between whole groups of digits
// ("1.234,50" in de_DE; "12.5" there is refused rather than read as 125), an optional leading sign (ASCII
// "-", U+2212 MINUS SIGN, the locale's own minus or "+"); white space and direction marks around the
// number are ignored. Text made of a minus sign alone, or blank text, is a valid entry without a value.
class AmountFormatter {
public:
    struct Reading {
        enum class Kind { Value, Empty, Invalid };
        Kind kind = Kind::Empty;
        Decimal value; // the number read, when kind is Value

        bool isValid() const { return kind != Kind::Invalid; }
    };

    explicit AmountFormatter(const QString& localeIdentifier = UserLocale::numbersIdentifier());
    AmountFormatter(const AmountFormatter& other);
    AmountFormatter& operator=(const AmountFormatter& other);
    ~AmountFormatter();

    Reading read(const QString& text) const;
    // The empty text for no value. With assumesNegative, zero is written as a negative zero: the minus
    // sign followed by the formatted zero.
    QString stringForValue(const std::optional<Decimal>& value) const;

    bool assumesNegative() const { return assumesNegative_; }
    void setAssumesNegative(bool value) { assumesNegative_ = value; }
    // 2 by default; 0 for whole units.
    int fractionDigits() const { return fractionDigits_; }
    void setFractionDigits(int digits);

    // The minus sign the locale writes (without direction marks), the one a field pre-types.
    QString minusSign() const { return minus_; }
    // Whether the text (after white space and direction marks) begins with any accepted minus sign.
    bool beginsWithMinus(const QString& text) const;
    QString localeIdentifier() const { return localeIdentifier_; }

private:
    void open();
    bool isMinus(QChar c) const;
    bool isGrouping(QChar c) const;
    int digitValue(QChar c) const;

    QString localeIdentifier_;
    UNumberFormat* format_ = nullptr;
    int fractionDigits_ = 2;
    bool assumesNegative_ = false;
    QString minus_;
    QString decimalSeparator_;
    QString groupingSeparator_;
    QString digits_[10];
};
