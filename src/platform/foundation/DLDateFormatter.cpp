/*
 * Writes and reads dates through an ICU formatter that each object owns alone. Construction opens
 * one in the medium style; setDateStyle() replaces it by a new one, while setDateFormat() changes
 * the pattern of the present one, so whichever is called last decides. Copying clones the ICU
 * formatter. Move construction takes it away, leaving the source fit only to be assigned to or
 * destroyed.
 */
#include "platform/foundation/DLDateFormatter.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Date.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <cmath>
#include <utility>

namespace {

// The pointer goes into the QString's own buffer and is good only while that string lives
// unchanged.
const UChar* chars(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

const QString utcZone = QStringLiteral("UTC");

UDateFormatStyle icuStyle(DLDateFormatter::Style style) {
    switch (style) {
    case DLDateFormatter::Style::None:
        return UDAT_NONE;
    case DLDateFormatter::Style::Short:
        return UDAT_SHORT;
    case DLDateFormatter::Style::Medium:
        return UDAT_MEDIUM;
    case DLDateFormatter::Style::Long:
        return UDAT_LONG;
    case DLDateFormatter::Style::Full:
        return UDAT_FULL;
    }
    return UDAT_MEDIUM;
}

// The user's locale with the Gregorian calendar, whatever calendar the locale would choose by itself.
QByteArray gregorianLocale(const QString& identifier) {
    char buffer[ULOC_FULLNAME_CAPACITY + 64] = {};
    const QByteArray utf8 = identifier.toUtf8();
    qstrncpy(buffer, utf8.constData(), sizeof buffer);
    UErrorCode status = U_ZERO_ERROR;
    // Adds the keyword inside the buffer: "th_TH" becomes "th_TH@calendar=gregorian". If ICU
    // refuses, the plain identifier is used.
    uloc_setKeywordValue("calendar", "gregorian", buffer, int32_t(sizeof buffer), &status);
    return U_SUCCESS(status) ? QByteArray(buffer) : utf8;
}

} // namespace

DLDateFormatter::DLDateFormatter(const QString& localeIdentifier) : localeIdentifier_(localeIdentifier) {
    open(Style::Medium);
}

void DLDateFormatter::open(Style style) {
    const QByteArray locale = gregorianLocale(localeIdentifier_);
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* opened = udat_open(UDAT_NONE, icuStyle(style), locale.constData(), chars(utcZone),
                                    int32_t(utcZone.size()), nullptr, 0, &status);
    DL_ASSERT(U_SUCCESS(status) && opened != nullptr, "ICU could not make a date formatter");
    // ICU formatters start out lenient and would roll February 30 over into March. The setting
    // belongs to the ICU object, so it is made again for each one opened.
    udat_setLenient(opened, false);
    if (format_)
        udat_close(format_);
    format_ = opened;
}

DLDateFormatter::DLDateFormatter(const DLDateFormatter& other) : localeIdentifier_(other.localeIdentifier_) {
    UErrorCode status = U_ZERO_ERROR;
    format_ = udat_clone(other.format_, &status);
    DL_ASSERT(U_SUCCESS(status) && format_ != nullptr, "ICU could not copy a date formatter");
}

DLDateFormatter& DLDateFormatter::operator=(const DLDateFormatter& other) {
    if (this != &other) {
        // The clone is made before anything changes here; the move then swaps the old formatter
        // into the local copy, whose destructor closes it.
        DLDateFormatter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DLDateFormatter::DLDateFormatter(DLDateFormatter&& other) noexcept
    : format_(std::exchange(other.format_, nullptr)), localeIdentifier_(std::move(other.localeIdentifier_)) {}

DLDateFormatter& DLDateFormatter::operator=(DLDateFormatter&& other) noexcept {
    std::swap(format_, other.format_);
    std::swap(localeIdentifier_, other.localeIdentifier_);
    return *this;
}

DLDateFormatter::~DLDateFormatter() {
    if (format_)
        udat_close(format_);
}

void DLDateFormatter::setDateStyle(Style style) {
    open(style);
}

void DLDateFormatter::setDateFormat(const QString& pattern) {
    udat_applyPattern(format_, false, chars(pattern), int32_t(pattern.size()));
}

QString DLDateFormatter::stringFromDate(const Date& date) const {
    // ICU counts milliseconds as a double; every instant of the calendar's range is a whole number there.
    const UDate instant = UDate(date.toMSecsSinceEpoch());
    UErrorCode status = U_ZERO_ERROR;
    // With no buffer, this call only measures the text and reports an overflow. That status must
    // be reset, because ICU functions do nothing when handed a failed one.
    const int32_t length = udat_format(format_, instant, nullptr, 0, nullptr, &status);
    QString text(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    udat_format(format_, instant, reinterpret_cast<UChar*>(text.data()), length, nullptr, &status);
    // The buffer has exactly the text's length, so ICU finds no room for a closing zero and warns
    // about it; the text is complete all the same.
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? text : QString();
}

std::optional<Date> DLDateFormatter::dateFromString(const QString& text) const {
    if (text.isEmpty())
        return std::nullopt;
    int32_t position = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UDate instant = udat_parse(format_, chars(text), int32_t(text.size()), &position, &status);
    // The position is where parsing stopped. With the pattern "MMM dd, yyyy", "Jan 05, 2024x"
    // stops before the "x" and is refused.
    if (U_FAILURE(status) || position != text.size() || !std::isfinite(instant))
        return std::nullopt;
    return Date::fromMSecsSinceEpoch(int64_t(std::llround(instant)));
}
