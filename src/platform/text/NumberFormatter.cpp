/*
 * Writes numbers as text through one ICU number format, which each object owns in format_:
 * construction opens it, copying clones it, moving hands it over and destruction closes it. That
 * ICU object is the only state, so the getters answer what ICU holds now and not what a setter was
 * given. Numbers travel as decimal text from stringFromNumber through the virtual
 * stringForObjectValue to formattedDecimal. Order matters for settings: patterns first, then the
 * currency code, then any fraction digits that should differ from the currency's.
 */
#include "platform/text/NumberFormatter.h"

#include "platform/foundation/Assert.h"

#include <unicode/ucurr.h>
#include <unicode/unum.h>

#include <utility>

namespace {

// Points into the string's own zero-terminated buffer, so the string must outlive the ICU call and
// stay unchanged during it.
const UChar* chars(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// Runs an ICU call that writes UTF-16 into a buffer, growing the buffer when ICU asks for more.
template <typename Call> QString readIcuText(Call call) {
    QString text(64, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(reinterpret_cast<UChar*>(text.data()), int32_t(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(length);
        // ICU functions return at once when handed a failing status, so the overflow has to be
        // cleared before the retry.
        status = U_ZERO_ERROR;
        length = call(reinterpret_cast<UChar*>(text.data()), int32_t(text.size()), &status);
    }
    if (U_FAILURE(status))
        return QString();
    // Drops the unfilled tail: the buffer starts uninitialized, and only the first `length` units
    // were written.
    text.resize(length);
    return text;
}

// Splits "positive;negative" at the first ";" outside a quoted part ('...').
std::pair<QString, QString> splitPattern(const QString& pattern) {
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted)
            return {pattern.left(i), pattern.mid(i + 1)};
    }
    return {pattern, QString()};
}

// Checks the shape only, three capitals A to Z; whether such a currency exists is not looked up.
// Lower case fails, so setCurrencyCode raises the case first.
bool isIsoCurrencyCode(const QString& code) {
    if (code.size() != 3)
        return false;
    for (const QChar c : code) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

// ICU's symbol for zero is numbered apart from those for one to nine, so the key cannot be
// computed by adding the digit. Anything outside 0 to 8 ends at nine; digitSymbol asserts the
// range beforehand.
UNumberFormatSymbol digitSymbolKey(int digit) {
    switch (digit) {
    case 0:
        return UNUM_ZERO_DIGIT_SYMBOL;
    case 1:
        return UNUM_ONE_DIGIT_SYMBOL;
    case 2:
        return UNUM_TWO_DIGIT_SYMBOL;
    case 3:
        return UNUM_THREE_DIGIT_SYMBOL;
    case 4:
        return UNUM_FOUR_DIGIT_SYMBOL;
    case 5:
        return UNUM_FIVE_DIGIT_SYMBOL;
    case 6:
        return UNUM_SIX_DIGIT_SYMBOL;
    case 7:
        return UNUM_SEVEN_DIGIT_SYMBOL;
    case 8:
        return UNUM_EIGHT_DIGIT_SYMBOL;
    default:
        return UNUM_NINE_DIGIT_SYMBOL;
    }
}

} // namespace

NumberFormatter::NumberFormatter(Style style, const QString& localeIdentifier) {
    const QByteArray locale = localeIdentifier.toUtf8();
    UErrorCode status = U_ZERO_ERROR;
    if (style == Style::Currency) {
        format_ = unum_open(UNUM_CURRENCY, nullptr, 0, locale.constData(), nullptr, &status);
    } else {
        // The bare "#" has no grouping and no fraction digits, so 1.5 is rounded to a whole number
        // until a caller raises the maximum. The locale still supplies the digits and the minus
        // sign.
        const QString plain = QStringLiteral("#");
        format_ = unum_open(UNUM_PATTERN_DECIMAL, chars(plain), int32_t(plain.size()), locale.constData(),
                            nullptr, &status);
    }
    // ICU falls back to its root locale for identifiers it does not know, so only a broken ICU fails here.
    DL_ASSERT(U_SUCCESS(status) && format_ != nullptr, "ICU could not make a number formatter");
}

NumberFormatter::NumberFormatter(const NumberFormatter& other) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = unum_clone(other.format_, &status);
    DL_ASSERT(U_SUCCESS(status) && format_ != nullptr, "ICU could not copy a number formatter");
}

// The clone is made before anything changes here. The move then swaps handles, so the old one sits
// in `copy` and is closed at the end of the block.
NumberFormatter& NumberFormatter::operator=(const NumberFormatter& other) {
    if (this != &other) {
        NumberFormatter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Leaves the source with a null handle, which the destructor accepts.
NumberFormatter::NumberFormatter(NumberFormatter&& other) noexcept
    : format_(std::exchange(other.format_, nullptr)) {}

NumberFormatter& NumberFormatter::operator=(NumberFormatter&& other) noexcept {
    // The old handle is not closed here but passes to `other`, which closes it when destroyed.
    std::swap(format_, other.format_);
    return *this;
}

NumberFormatter::~NumberFormatter() {
    if (format_)
        unum_close(format_);
}

QString NumberFormatter::stringForObjectValue(const QVariant& value) const {
    // Decimal is no built-in Qt type, so its type id is not a constant and cannot be a case label
    // below.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return formattedDecimal(value.value<Decimal>());
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return formattedDecimal(Decimal(int64_t(value.toLongLong())));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Through its text: the value may not fit a signed 64-bit number.
        const std::optional<Decimal> number = Decimal::fromString(QString::number(value.toULongLong()));
        return number ? formattedDecimal(*number) : QString();
    }
    // Floating-point values and booleans end here too, as does text that looks like a number.
    default:
        return QString();
    }
}

// Goes through the virtual method, so a subclass that overrides stringForObjectValue changes this
// result as well.
QString NumberFormatter::stringFromNumber(const Decimal& number) const {
    return stringForObjectValue(QVariant::fromValue(number));
}

QString NumberFormatter::formattedDecimal(const Decimal& number) const {
    // Kept in a local because the call below may run twice and reads the same characters each
    // time.
    const std::string text = number.toStdString();
    return readIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatDecimal(format_, text.data(), int32_t(text.size()), buffer, capacity, nullptr,
                                  status);
    });
}

// The false asks for the unlocalized pattern, where "." is the decimal separator even if the
// locale writes a comma. applyPattern reads the same form, so the result can be split at ";" and
// applied again.
QString NumberFormatter::pattern() const {
    return readIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_toPattern(format_, false, buffer, capacity, status);
    });
}

void NumberFormatter::applyPattern(const QString& pattern) {
    // Applying a pattern resets the currency's fraction digits to the pattern's, as the platform does.
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    unum_applyPattern(format_, false, chars(pattern), int32_t(pattern.size()), &parseError, &status);
}

QString NumberFormatter::format() const {
    // Both parts appear even when ICU holds only one: if pattern() answers "0.00", the result is
    // "0.00;-0.00".
    return positiveFormat() + QLatin1Char(';') + negativeFormat();
}

void NumberFormatter::setFormat(const QString& format) {
    applyPattern(format);
}

QString NumberFormatter::positiveFormat() const {
    return splitPattern(pattern()).first;
}

QString NumberFormatter::negativeFormat() const {
    const auto [positive, negative] = splitPattern(pattern());
    return negative.isEmpty() ? QLatin1Char('-') + positive : negative;
}

void NumberFormatter::setNegativeFormat(const QString& pattern) {
    // ICU takes both parts in one pattern, so the current positive part is read first and applied
    // again with the new negative one. Fraction digits are reset by this as by setFormat.
    applyPattern(positiveFormat() + QLatin1Char(';') + pattern);
}

QString NumberFormatter::currencyCode() const {
    return readIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_getTextAttribute(format_, UNUM_CURRENCY_CODE, buffer, capacity, status);
    });
}

void NumberFormatter::setCurrencyCode(const QString& code) {
    const QString upper = code.toUpper();
    if (!isIsoCurrencyCode(upper))
        return;
    UErrorCode status = U_ZERO_ERROR;
    unum_setTextAttribute(format_, UNUM_CURRENCY_CODE, chars(upper), int32_t(upper.size()), &status);
    if (U_FAILURE(status))
        return;
    // The code comes first and the digits follow from it. If ICU has no answer for the digits, the
    // new code stays and the digits remain as they were. This lookup takes no length and relies on
    // the terminating zero.
    status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(chars(upper), &status);
    if (U_SUCCESS(status)) {
        // Equal minimum and maximum fix the count: with two digits, 5 is written with two zeros
        // and 5.125 is rounded to two places.
        unum_setAttribute(format_, UNUM_MIN_FRACTION_DIGITS, digits);
        unum_setAttribute(format_, UNUM_MAX_FRACTION_DIGITS, digits);
    }
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
    unum_setAttribute(format_, UNUM_MIN_FRACTION_DIGITS, digits);
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    unum_setAttribute(format_, UNUM_MAX_FRACTION_DIGITS, digits);
}

QString NumberFormatter::digitSymbol(int digit) const {
    DL_ASSERT(digit >= 0 && digit <= 9, "a digit is 0 to 9");
    return readIcuText([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_getSymbol(format_, digitSymbolKey(digit), buffer, capacity, status);
    });
}
