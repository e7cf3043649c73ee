/*
 * Matches days by weekday number and stores that number in a JSON archive. decode insists on the
 * class name and a whole number but not on the range, so a weekday such as 9 is kept and written
 * back.
 */
#include "model/helpers/DIWeek.h"

#include "model/helpers/RepeatRule.h"

bool DIWeek::includes(const Date& day) const {
    return day.weekday_dl() == weekday_;
}

QString DIWeek::description() const {
    return QStringLiteral("DIWeek: %1").arg(weekday_);
}

QJsonObject DIWeek::encode() const {
    return QJsonObject{{repeat_rules::classKey, className}, {weekdayKey, static_cast<qint64>(weekday_)}};
}

std::optional<DIWeek> DIWeek::decode(const QJsonObject& archive) {
    if (archive.value(repeat_rules::classKey).toString() != className)
        return std::nullopt;
    const std::optional<int64_t> weekday = repeat_rules::archivedInteger(archive.value(weekdayKey));
    if (!weekday)
        return std::nullopt;
    return DIWeek(*weekday);
}
