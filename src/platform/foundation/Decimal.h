#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An exact decimal number of up to 34 significant digits (IEEE 754 decimal128).
// Invariant: a Decimal is always finite. Text that spells no number, overflow and division by zero
// are answered as std::nullopt by the operations that can meet them; a NaN or an infinity never
// exists as a Decimal, so it can never reach a stored amount.
// Money is never float or double anywhere in the system: every amount, balance, limit and rate is a Decimal.
class Decimal {
public:
    enum class RoundingMode {
        Plain,   // to nearest, a value exactly halfway goes away from zero
        Bankers, // to nearest, a value exactly halfway goes to the even neighbour
        Up,      // toward positive infinity
        Down,    // toward negative infinity
    };

    Decimal();              // zero
    Decimal(int value);     // NOLINT: whole numbers convert implicitly, as in 0 or 100
    Decimal(int64_t value); // NOLINT

    // Text with "." as the decimal separator: an optional sign, digits with at most one ".", an optional
    // exponent ("e" or "E", an optional sign, at most 6 digits). Nothing else, no spaces, at most
    // kLongestText characters. Only a number the type holds exactly reads: more than 34 significant
    // digits, or a magnitude beyond the range (too large, or too small to be anything but rounded to
    // zero), gives none rather than a rounded value. The canonical text of every Decimal reads back.
    static constexpr size_t kLongestText = 8192;
    static std::optional<Decimal> fromString(std::string_view text);
    static std::optional<Decimal> fromString(const QString& text);
    static std::optional<Decimal> withString_dl(const QString& text) { return fromString(text); }

    // Canonical text: plain digits with "." and an optional leading "-", never an exponent, no trailing
    // fraction zeros ("1.50" gives "1.5", "0.00" gives "0", negative zero gives "0").
    QString toString() const;
    std::string toStdString() const;
    // The number with exactly `digits` fraction digits after rounding with `mode`: "12.30".
    QString toStringWithFractionDigits(int digits, RoundingMode mode = RoundingMode::Plain) const;

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;
    Decimal operator-() const { return negate_dl(); }
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    // Quotient rounded to 34 significant digits; nullopt on division by zero.
    std::optional<Decimal> dividedBy(const Decimal& divisor) const;
    // The exact product rounded plain to `scale` fraction digits, as if no digit had ever been dropped;
    // nullopt when 34 digits cannot hold the product down to that digit (its rounding would be a guess)
    // or when it overflows or underflows the range.
    std::optional<Decimal> multipliedAndRounded(const Decimal& factor, int scale) const;

    // Numeric comparison: 1.5 and 1.50 are equal.
    bool operator==(const Decimal& other) const;
    std::strong_ordering operator<=>(const Decimal& other) const;

    Decimal rounded(int scale, RoundingMode mode = RoundingMode::Plain) const;

    bool isZero() const;
    bool isNegative() const; // strictly below zero
    int sign() const;        // -1, 0 or 1
    // Digits after the point in the canonical text: 0 for "12", 2 for "0.05".
    int fractionDigits() const;
    // Whole part toward zero, when it fits.
    std::optional<int64_t> toInt64() const;
    size_t hash() const;

    Decimal negate_dl() const;
    Decimal absolute_dl() const;
    bool isIncome_dl() const { return sign() > 0; }
    bool isExpense_dl() const { return !isIncome_dl(); }
    bool isLessThan_dl(const Decimal& other) const { return *this < other; }
    bool isGreaterThan_dl(const Decimal& other) const { return *this > other; }
    bool isLessThanOrEqualTo_dl(const Decimal& other) const { return !isGreaterThan_dl(other); }
    bool isGreaterThanOrEqualTo_dl(const Decimal& other) const { return !isLessThan_dl(other); }
    bool isEqualTo_dl(const Decimal& other, const Decimal& delta) const;
    Decimal roundToNearestCent_dl() const { return rounded(2, RoundingMode::Plain); }

    struct Bits {
        uint64_t w[2];
    };

private:
    explicit Decimal(Bits bits) : bits_(bits) {}
    static Decimal fromBitsChecked(Bits bits);
    Bits bits_;
};

inline size_t qHash(const Decimal& value, size_t seed = 0) {
    return value.hash() ^ seed;
}

template <> struct std::hash<Decimal> {
    size_t operator()(const Decimal& value) const noexcept { return value.hash(); }
};

Q_DECLARE_METATYPE(Decimal)
