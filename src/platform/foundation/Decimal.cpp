/*
 * Wraps the Intel decimal128 library: each operation copies the stored bits into the library's
 * type, calls it with local status flags, and copies the result back. Text is checked against a
 * grammar before the library parses it, and the canonical text built from the bits serves in turn
 * for display, hashing and counting fraction digits. Results that may be infinite or NaN are
 * tested before they become a Decimal, either by an assertion in the plain operators or by an
 * empty optional elsewhere.
 */
#include "platform/foundation/Decimal.h"

#include "platform/foundation/Assert.h"

#include <bid_conf.h>
#include <bid_functions.h>

#include <cstring>
#include <functional>

namespace {

// Copying bytes avoids reading one type through a pointer to the other. Both types must have the
// same size, since each direction copies the size of its target.
BID_UINT128 toBid(const Decimal::Bits& bits) {
    BID_UINT128 value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Decimal::Bits fromBid(const BID_UINT128& value) {
    Decimal::Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Rounding 2.5 to a whole number gives 3, 2, 3, 2 for Plain, Bankers, Up, Down; -2.5 gives -3, -2,
// -2, -3.
_IDEC_round bidRounding(Decimal::RoundingMode mode) {
    switch (mode) {
    case Decimal::RoundingMode::Plain:
        return BID_ROUNDING_TIES_AWAY;
    case Decimal::RoundingMode::Bankers:
        return BID_ROUNDING_TO_NEAREST;
    case Decimal::RoundingMode::Up:
        return BID_ROUNDING_UP;
    case Decimal::RoundingMode::Down:
        return BID_ROUNDING_DOWN;
    }
    return BID_ROUNDING_TIES_AWAY;
}

bool isFinite(const BID_UINT128& value) {
    return __bid128_isFinite(value) != 0;
}

// Only the grammar of withString_dl passes: the BID parser alone also takes "inf", "nan" and spaces.
bool isPlainNumberText(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "+"
    // fail.
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > 6)
            return false;
    }
    // Whatever stopped the scans early is rejected here: "1.2.3" halts at the second point, before
    // the end of the text.
    return i == text.size();
}

// Zero written at an exponent beyond the range is still exactly zero.
bool spellsZero(std::string_view text) {
    // Only the mantissa decides, so "0.00e-9" spells zero although its exponent has a nonzero
    // digit. Without an "e" the whole text is the mantissa.
    const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
    return mantissa.find_first_of("123456789") == std::string_view::npos;
}

} // namespace

Decimal::Decimal() : bits_(fromBid(__bid128_from_int32(0))) {}

Decimal::Decimal(int value) : bits_(fromBid(__bid128_from_int32(value))) {}

Decimal::Decimal(int64_t value) : bits_(fromBid(__bid128_from_int64(value))) {}

// The plain operators return a bare Decimal and cannot answer "no result", so leaving the finite
// range is treated as a broken precondition.
Decimal Decimal::fromBitsChecked(Bits bits) {
    DL_ASSERT(isFinite(toBid(bits)), "decimal arithmetic left the finite range");
    return Decimal(bits);
}

std::optional<Decimal> Decimal::fromString(std::string_view text) {
    if (text.size() > kLongestText || !isPlainNumberText(text))
        return std::nullopt;
    // The parser takes a mutable, null-terminated string, and a string_view promises neither.
    std::string copy(text);
    _IDEC_flags flags = 0;
    BID_UINT128 value = __bid128_from_string(copy.data(), BID_ROUNDING_TIES_AWAY, &flags);
    // Too large a magnitude parses to infinity; digits lost to rounding only raise the inexact
    // flag, so both need a test.
    if (!isFinite(value) || ((flags & BID_INEXACT_EXCEPTION) != 0 && !spellsZero(text)))
        return std::nullopt;
    return Decimal(fromBid(value));
}

std::optional<Decimal> Decimal::fromString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return fromString(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::string Decimal::toStdString() const {
    // The library writes "[-+]<coefficient>E[-+]<exponent>"; rewrite it as plain digits.
    char buffer[128] = {};
    _IDEC_flags flags = 0;
    __bid128_to_string(buffer, toBid(bits_), &flags);
    std::string_view raw(buffer);
    const bool negative = !raw.empty() && raw[0] == '-';
    if (!raw.empty() && (raw[0] == '-' || raw[0] == '+'))
        raw.remove_prefix(1);
    // For 12.34 the raw text is "+1234E-2": once the sign is gone, the coefficient is "1234" and
    // the exponent -2.
    const size_t e = raw.find('E');
    std::string coefficient(raw.substr(0, e));
    int exponent = e == std::string_view::npos ? 0 : std::stoi(std::string(raw.substr(e + 1)));

    while (coefficient.size() > 1 && coefficient.front() == '0')
        coefficient.erase(0, 1);
    // Trailing zeros of the coefficient only move the exponent up.
    while (exponent < 0 && coefficient.size() > 1 && coefficient.back() == '0') {
        coefficient.pop_back();
        ++exponent;
    }
    // Leaving before the sign is applied drops the minus of a negative zero, and also keeps a zero
    // with a positive exponent from growing into "000".
    if (coefficient == "0")
        return "0";

    std::string digits;
    if (exponent >= 0) {
        digits = coefficient + std::string(size_t(exponent), '0');
    } else {
        const size_t fraction = size_t(-exponent);
        // Pads so that one digit stays before the point: 5E-2 has fraction 2, gets two zeros to
        // become "005", and splits into "0.05".
        if (coefficient.size() <= fraction)
            coefficient.insert(0, fraction - coefficient.size() + 1, '0');
        digits = coefficient.substr(0, coefficient.size() - fraction) + "." +
                 coefficient.substr(coefficient.size() - fraction);
    }
    return negative ? "-" + digits : digits;
}

QString Decimal::toString() const {
    return QString::fromStdString(toStdString());
}

QString Decimal::toStringWithFractionDigits(int digits, RoundingMode mode) const {
    // Canonical text drops trailing zeros, so they are put back below: 12.3 with two digits gains
    // one zero, and 12 gains a point and two zeros.
    QString text = rounded(digits, mode).toString();
    if (digits <= 0)
        return text;
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        text += QLatin1Char('.');
        point = text.size() - 1;
    }
    const qsizetype have = text.size() - point - 1;
    if (have < digits)
        text += QString(digits - have, QLatin1Char('0'));
    return text;
}

Decimal Decimal::operator+(const Decimal& other) const {
    _IDEC_flags flags = 0;
    return fromBitsChecked(
        fromBid(__bid128_add(toBid(bits_), toBid(other.bits_), BID_ROUNDING_TIES_AWAY, &flags)));
}

Decimal Decimal::operator-(const Decimal& other) const {
    _IDEC_flags flags = 0;
    return fromBitsChecked(
        fromBid(__bid128_sub(toBid(bits_), toBid(other.bits_), BID_ROUNDING_TIES_AWAY, &flags)));
}

Decimal Decimal::operator*(const Decimal& other) const {
    _IDEC_flags flags = 0;
    return fromBitsChecked(
        fromBid(__bid128_mul(toBid(bits_), toBid(other.bits_), BID_ROUNDING_TIES_AWAY, &flags)));
}

std::optional<Decimal> Decimal::dividedBy(const Decimal& divisor) const {
    if (divisor.isZero())
        return std::nullopt;
    _IDEC_flags flags = 0;
    BID_UINT128 result = __bid128_div(toBid(bits_), toBid(divisor.bits_), BID_ROUNDING_TIES_AWAY, &flags);
    // A quotient beyond the range becomes infinite and also gives no result, where the plain
    // operators would assert.
    if (!isFinite(result))
        return std::nullopt;
    return Decimal(fromBid(result));
}

std::optional<Decimal> Decimal::multipliedAndRounded(const Decimal& factor, int scale) const {
    // Truncated toward zero, an inexact product still tells on which side of a half it lies: when the
    // truncation dropped only digits below the one after the last kept digit, every half lies on the
    // product's own grid, so one plain rounding of the truncated product is the exact product's.
    _IDEC_flags flags = 0;
    // Rounding to nearest here would round twice: a product just under 1.005 could become 1.005
    // and then 1.01 at scale 2, though the right answer is 1.00.
    const BID_UINT128 product = __bid128_mul(toBid(bits_), toBid(factor.bits_), BID_ROUNDING_TO_ZERO, &flags);
    if (!isFinite(product) || (flags & (BID_OVERFLOW_EXCEPTION | BID_UNDERFLOW_EXCEPTION)) != 0)
        return std::nullopt;
    // At scale 2 an inexact product needs an exponent of -3 or lower; at -2 the deciding third
    // digit is already lost.
    if ((flags & BID_INEXACT_EXCEPTION) != 0 && __bid128_quantexp(product, &flags) > -scale - 1)
        return std::nullopt;
    // An exact product too long to be written with `scale` fraction digits has fewer of them already.
    return Decimal(fromBid(product)).rounded(scale, RoundingMode::Plain);
}

bool Decimal::operator==(const Decimal& other) const {
    _IDEC_flags flags = 0;
    return __bid128_quiet_equal(toBid(bits_), toBid(other.bits_), &flags) != 0;
}

// A strong ordering suffices because no Decimal is NaN, so two values that are neither equal nor
// less must be greater.
std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    _IDEC_flags flags = 0;
    if (__bid128_quiet_equal(toBid(bits_), toBid(other.bits_), &flags))
        return std::strong_ordering::equal;
    return __bid128_quiet_less(toBid(bits_), toBid(other.bits_), &flags) ? std::strong_ordering::less
                                                                         : std::strong_ordering::greater;
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const {
    // Quantizing to 10^-scale rounds with the given mode; numbers whose digits would not fit in 34
    // places at that scale are already exact enough and stay as they are.
    _IDEC_flags flags = 0;
    // Only the exponent of the quantum matters: scale 2 gives 1E-2, and 1.005 becomes 1.01 with
    // Plain but 1.00 with Bankers. A negative scale rounds left of the point, so 1250 at -2 gives
    // 1300.
    BID_UINT128 quantum = __bid128_scalbn(__bid128_from_int32(1), -scale, BID_ROUNDING_TO_NEAREST, &flags);
    flags = 0;
    BID_UINT128 result = __bid128_quantize(toBid(bits_), quantum, bidRounding(mode), &flags);
    // Quantize answers NaN when the coefficient would need more than 34 digits; returning the
    // receiver keeps the value finite.
    if (!isFinite(result))
        return *this;
    return Decimal(fromBid(result));
}

bool Decimal::isZero() const {
    return __bid128_isZero(toBid(bits_)) != 0;
}

bool Decimal::isNegative() const {
    // The sign bit alone is not enough, since a zero can carry it too.
    return !isZero() && __bid128_isSigned(toBid(bits_)) != 0;
}

int Decimal::sign() const {
    if (isZero())
        return 0;
    return isNegative() ? -1 : 1;
}

int Decimal::fractionDigits() const {
    const std::string text = toStdString();
    const size_t point = text.find('.');
    return point == std::string::npos ? 0 : int(text.size() - point - 1);
}

std::optional<int64_t> Decimal::toInt64() const {
    _IDEC_flags flags = 0;
    // Truncates, so -2.7 gives -2; a value outside the 64-bit range raises the invalid flag.
    const BID_SINT64 value = __bid128_to_int64_int(toBid(bits_), &flags);
    if (flags & BID_INVALID_EXCEPTION)
        return std::nullopt;
    return int64_t(value);
}

size_t Decimal::hash() const {
    // Equal numbers can have different bits, as 1.5 and 1.50 do. Hashing the canonical text gives
    // them one hash, as hash containers require.
    return std::hash<std::string>{}(toStdString());
}

Decimal Decimal::negate_dl() const {
    // Subtracting from zero, unlike flipping the sign bit, turns zero into a positive zero.
    return Decimal(0) - *this;
}

Decimal Decimal::absolute_dl() const {
    return isNegative() ? negate_dl() : *this;
}

bool Decimal::isEqualTo_dl(const Decimal& other, const Decimal& delta) const {
    // The tolerance is inclusive: 1.00 and 1.01 match with delta 0.01. Equal numbers match
    // whatever delta is, even a negative one.
    return *this == other || (*this - other).absolute_dl() <= delta;
}
