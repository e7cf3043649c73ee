/*
 * Tests days against a day-of-month pattern and converts the pattern to and from its JSON archive.
 * decode checks the kind of each value but not its range, so an odd count or unit survives reading
 * and writing, and includes answers false for it.
 */
#include "model/helpers/DIMonth.h"

#include "model/helpers/RepeatRule.h"
#include "platform/foundation/Assert.h"

#include <QHash>

DIMonth::DIMonth(int64_t count, const QString& unit) : count_(count), unit_(unit) {
    DL_ASSERT(unit == dayUnit, "Only support day as unit for now");
}

// Counts 29 to 31 qualify for short months too, because includes moves them to the last day.
bool DIMonth::matchesSomeDay() const {
    return unit_ == dayUnit && (count_ == lastDayCount || (count_ >= 1 && count_ <= 31));
}

bool DIMonth::includes(const Date& day) const {
    if (unit_ != dayUnit)
        return false;
    const int dayOfMonth = day.day_dl();
    const int length = day.toQDate().daysInMonth();
    if (count_ == lastDayCount)
        return dayOfMonth == length;
    if (count_ >= 1 && count_ <= length)
        return dayOfMonth == count_;
    // A count of 31 in April exceeds the length of 30 and so matches the 30th. What falls through
    // to the end is 0 or below -1.
    if (count_ > length)
        return dayOfMonth == length;
    return false;
}

// A count below -1 hashes like any other: such a pattern can arrive from another computer and is reported by
// validation, so hashing it must not stop the program.
size_t DIMonth::hash() const {
    return qHash(unit_) ^ static_cast<size_t>(count_ + 1);
}

QString DIMonth::description() const {
    return QStringLiteral("DIMonth: %1 %2").arg(count_).arg(unit_);
}

QJsonObject DIMonth::encode() const {
    return QJsonObject{
        {repeat_rules::classKey, className}, {countKey, static_cast<qint64>(count_)}, {unitKey, unit_}};
}

std::optional<DIMonth> DIMonth::decode(const QJsonObject& archive) {
    if (archive.value(repeat_rules::classKey).toString() != className)
        return std::nullopt;
    const std::optional<int64_t> count = repeat_rules::archivedInteger(archive.value(countKey));
    const QJsonValue unit = archive.value(unitKey);
    if (!count || !unit.isString())
        return std::nullopt;
    // Built empty and then filled through the setters, because the two-argument constructor
    // asserts on any unit but "Day".
    DIMonth pattern;
    pattern.setCount(*count);
    pattern.setUnit(unit.toString());
    return pattern;
}
