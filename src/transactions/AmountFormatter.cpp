/*
 * Converts between typed text and exact decimals by the conventions of one locale. Opening an ICU
 * formatter also copies out its minus sign, separators and digits; read parses by hand with those
 * copies, while stringForValue hands the number to ICU. The symbols and the typed text both go
 * through cleaned, so they can be compared character by character. Each object owns its ICU handle
 * and closes it when destroyed. The fraction digit setting shapes only what is written: read keeps
 * the digits as typed and leaves rounding to its caller.
 */
#include "transactions/AmountFormatter.h"

#include "platform/foundation/Assert.h"

#include <unicode/unum.h>

#include <QList>

#include <string>

namespace {
// Invisible controls that carry no part of the number: the left-to-right, right-to-left and Arabic
// letter marks, then the embedding, override and isolate ranges.
bool isDirectionMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// White space and direction marks removed from both ends; marks inside removed too (ICU puts them around
// the minus sign in right-to-left locales).
QString cleaned(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!isDirectionMark(c))
            result.append(c);
    return result.trimmed();
}

QString symbol(UNumberFormat* format, UNumberFormatSymbol which) {
    UChar buffer[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(format, which, buffer, 32, &status);
    // A symbol too long for the buffer is a failure as well. The empty result matches no typed
    // character, and the separators have fallbacks for it.
    if (U_FAILURE(status))
        return QString();
    return cleaned(QString(reinterpret_cast<const QChar*>(buffer), length));
}

// The index is the digit's value. The constants are spelled out because ICU does not number zero
// and one consecutively.
const UNumberFormatSymbol kDigitSymbols[10] = {
    UNUM_ZERO_DIGIT_SYMBOL,  UNUM_ONE_DIGIT_SYMBOL,  UNUM_TWO_DIGIT_SYMBOL, UNUM_THREE_DIGIT_SYMBOL,
    UNUM_FOUR_DIGIT_SYMBOL,  UNUM_FIVE_DIGIT_SYMBOL, UNUM_SIX_DIGIT_SYMBOL, UNUM_SEVEN_DIGIT_SYMBOL,
    UNUM_EIGHT_DIGIT_SYMBOL, UNUM_NINE_DIGIT_SYMBOL,
};

// More digits than this are refused: a Decimal holds 34, and no amount needs more.
constexpr int kLargestDigitCount = 30;
} // namespace

AmountFormatter::AmountFormatter(const QString& localeIdentifier) : localeIdentifier_(localeIdentifier) {
    open();
}

AmountFormatter::AmountFormatter(const AmountFormatter& other)
    : localeIdentifier_(other.localeIdentifier_), fractionDigits_(other.fractionDigits_),
      assumesNegative_(other.assumesNegative_) {
    // Opens a handle of its own: sharing the other object's would make both destructors close the
    // same one.
    open();
}

AmountFormatter& AmountFormatter::operator=(const AmountFormatter& other) {
    if (this != &other) {
        // open overwrites format_ without closing it, so the old handle has to be released first.
        if (format_)
            unum_close(format_);
        localeIdentifier_ = other.localeIdentifier_;
        fractionDigits_ = other.fractionDigits_;
        assumesNegative_ = other.assumesNegative_;
        open();
    }
    return *this;
}

AmountFormatter::~AmountFormatter() {
    if (format_)
        unum_close(format_);
}

void AmountFormatter::open() {
    const QByteArray locale = localeIdentifier_.toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    format_ = unum_open(UNUM_DECIMAL, nullptr, 0, locale.constData(), nullptr, &status);
    DL_ASSERT(U_SUCCESS(status) && format_ != nullptr, "ICU could not make a number formatter");
    unum_setAttribute(format_, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
    // Needs the handle opened above, and gives a copied object's digit count to its new handle.
    setFractionDigits(fractionDigits_);
    minus_ = symbol(format_, UNUM_MINUS_SIGN_SYMBOL);
    decimalSeparator_ = symbol(format_, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    groupingSeparator_ = symbol(format_, UNUM_GROUPING_SEPARATOR_SYMBOL);
    if (groupingSeparator_.isEmpty()) // a space-like separator trims away
        groupingSeparator_ = QString(QChar(0x00A0));
    for (int digit = 0; digit < 10; ++digit)
        digits_[digit] = symbol(format_, kDigitSymbols[digit]);
}

void AmountFormatter::setFractionDigits(int digits) {
    fractionDigits_ = digits;
    // Equal minimum and maximum fix the length of the fraction: with 2 digits, 5 is written with
    // two zeros after the separator.
    unum_setAttribute(format_, UNUM_MIN_FRACTION_DIGITS, digits);
    unum_setAttribute(format_, UNUM_MAX_FRACTION_DIGITS, digits);
}

bool AmountFormatter::isMinus(QChar c) const {
    const char16_t u = c.unicode();
    // Text is tested one UTF-16 unit at a time, so a locale minus sign of several units is not
    // matched here.
    return u == u'-' || u == 0x2212 || u == 0xFE63 || u == 0xFF0D || (minus_.size() == 1 && c == minus_[0]);
}

bool AmountFormatter::isGrouping(QChar c) const {
    const QChar grouping = groupingSeparator_.isEmpty() ? QChar() : groupingSeparator_[0];
    const auto spaceLike = [](QChar s) { return s == u' ' || s == QChar(0x00A0) || s == QChar(0x202F); };
    const auto apostropheLike = [](QChar s) { return s == u'\'' || s == QChar(0x2019); };
    // Space-like separators stand for one another, since a user types an ordinary space where the
    // locale writes a no-break one. The same goes for the straight and the curly apostrophe.
    if (spaceLike(grouping))
        return spaceLike(c);
    if (apostropheLike(grouping))
        return apostropheLike(c);
    return c == grouping;
}

int AmountFormatter::digitValue(QChar c) const {
    // ASCII digits are accepted in every locale, before the locale's own are tried; -1 means the
    // character is no digit.
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    for (int digit = 0; digit < 10; ++digit)
        if (digits_[digit].size() == 1 && c == digits_[digit][0])
            return digit;
    return -1;
}

bool AmountFormatter::beginsWithMinus(const QString& text) const {
    const QString clean = cleaned(text);
    return !clean.isEmpty() && isMinus(clean[0]);
}

AmountFormatter::Reading AmountFormatter::read(const QString& text) const {
    const Reading empty{Reading::Kind::Empty, Decimal()};
    const Reading invalid{Reading::Kind::Invalid, Decimal()};
    QString body = cleaned(text);
    bool negative = false;
    if (!body.isEmpty() && (isMinus(body[0]) || body[0] == u'+')) {
        negative = isMinus(body[0]);
        // Trimmed again so that "- 5" reads as -5. Only one sign is taken off, so a second one is
        // refused in the loop below.
        body = body.mid(1).trimmed();
    }
    if (body.isEmpty())
        return empty;

    const QChar decimal = decimalSeparator_.isEmpty() ? QChar(u'.') : decimalSeparator_[0];
    std::string whole;
    std::string fraction;
    QList<int> groupLengths; // digits of each group of the whole part, when grouped
    bool inFraction = false;
    int groupLength = 0;
    int digitCount = 0;
    for (const QChar c : body) {
        if (const int digit = digitValue(c); digit >= 0) {
            (inFraction ? fraction : whole).push_back(char('0' + digit));
            ++groupLength;
            // Whole and fraction digits count together, leading zeros included; the 31st digit
            // makes the entry invalid.
            if (++digitCount > kLargestDigitCount)
                return invalid;
        } else if (c == decimal && !inFraction) {
            // The decimal separator closes the last group of the whole part. From here on, another
            // decimal separator or a grouping separator makes the text invalid.
            inFraction = true;
            groupLengths.append(groupLength);
        } else if (isGrouping(c) && !inFraction) {
            groupLengths.append(groupLength);
            groupLength = 0;
        } else {
            return invalid;
        }
    }
    if (!inFraction)
        groupLengths.append(groupLength);
    // Reached by a decimal separator standing alone, which is no amount.
    if (whole.empty() && fraction.empty())
        return invalid;
    // Grouped: the first group 1 to 3 digits, the last exactly 3, those between 2 or 3 (as in 1,00,000).
    if (groupLengths.size() > 1) {
        for (qsizetype i = 0; i < groupLengths.size(); ++i) {
            const int length = groupLengths[i];
            const bool first = i == 0;
            const bool last = i + 1 == groupLengths.size();
            if ((first && (length < 1 || length > 3)) || (last && length != 3) ||
                (!first && !last && (length < 2 || length > 3)))
                return invalid;
        }
    }
    std::string canonical = negative ? "-" : "";
    // The text for Decimal uses ASCII digits and a point whatever the locale: in de_DE ",5"
    // becomes "0.5", and "5," becomes "5".
    canonical += whole.empty() ? "0" : whole;
    if (!fraction.empty())
        canonical += "." + fraction;
    const std::optional<Decimal> value = Decimal::fromString(std::string_view(canonical));
    if (!value)
        return invalid;
    return {Reading::Kind::Value, *value};
}

QString AmountFormatter::stringForValue(const std::optional<Decimal>& value) const {
    if (!value)
        return QString();
    // Rounded before formatting so that the zero test below sees the value as shown: with two
    // digits, 0.004 counts as zero.
    const Decimal rounded = value->rounded(fractionDigits_, Decimal::RoundingMode::Plain);
    const std::string number = rounded.toStdString();
    QString text(64, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        unum_formatDecimal(format_, number.c_str(), int32_t(number.size()),
                           reinterpret_cast<UChar*>(text.data()), int32_t(text.size()), nullptr, &status);
    // On overflow ICU returns the length it needs, so the second call gets a buffer of that size.
    // The status is reset first because ICU functions do nothing when handed a failed one.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        status = U_ZERO_ERROR;
        length =
            unum_formatDecimal(format_, number.c_str(), int32_t(number.size()),
                               reinterpret_cast<UChar*>(text.data()), int32_t(text.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return QString();
    text.resize(length);
    if (assumesNegative_ && rounded.isZero())
        return minus_ + text;
    return text;
}
