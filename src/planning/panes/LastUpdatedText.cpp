/*
 * Words the day of a stored instant as seen from a given now. text() turns away values that hold
 * no time and wraps what day() returns; day() counts calendar days in the given zone, asks ICU for
 * a word for today or yesterday and otherwise formats the date itself. A failure in ICU is never
 * reported, it just leads to the formatted date.
 */
#include "planning/panes/LastUpdatedText.h"

#include "platform/foundation/DLDateFormatter.h"
#include "platform/foundation/Date.h"

#include <unicode/ureldatefmt.h>

namespace {
// The locale's word for the day `offset` days from today ("today", "yesterday"), capitalised as a label
// begins; null when ICU has none.
QString relativeDay(int offset, const QString& localeIdentifier) {
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* formatter =
        ureldatefmt_open(localeIdentifier.toUtf8().constData(), nullptr, UDAT_STYLE_LONG,
                         UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, &status);
    if (U_FAILURE(status) || formatter == nullptr)
        return QString();
    UChar buffer[128];
    const int32_t length = ureldatefmt_format(formatter, double(offset), UDAT_REL_UNIT_DAY, buffer,
                                              int32_t(std::size(buffer)), &status);
    // Closed before the status is looked at, so a failed format does not leak the formatter.
    ureldatefmt_close(formatter);
    if (U_FAILURE(status) || length <= 0)
        return QString();
    // The length is passed because a word that fills the buffer exactly has no terminator; a
    // longer one has already failed above.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}
} // namespace

QString LastUpdatedText::text(const QVariant& updatedAt, const QDateTime& now, const QTimeZone& zone,
                              const QString& localeIdentifier) {
    const QDateTime instant = updatedAt.toDateTime();
    if (!updatedAt.isValid() || !instant.isValid())
        return QString();
    return QStringLiteral("Last Updated: %1").arg(day(instant, now, zone, localeIdentifier));
}

QString LastUpdatedText::day(const QDateTime& updatedAt, const QDateTime& now, const QTimeZone& zone,
                             const QString& localeIdentifier) {
    const QDate updatedDay = updatedAt.toTimeZone(zone).date();
    // Calendar days, not spans of 24 hours: 23:50 seen at 00:10 the next day gives 1. An instant
    // on a later day gives a negative count and is shown as a date.
    const qint64 daysAgo = updatedDay.daysTo(now.toTimeZone(zone).date());
    if (daysAgo == 0 || daysAgo == 1) {
        // ICU counts forward from today, so one day ago is passed as -1.
        const QString word = relativeDay(-int(daysAgo), localeIdentifier);
        if (!word.isEmpty())
            return word;
    }
    DLDateFormatter formatter(localeIdentifier);
    formatter.setDateStyle(DLDateFormatter::Style::Medium);
    return formatter.stringFromDate(Date::fromQDate(updatedDay));
}
