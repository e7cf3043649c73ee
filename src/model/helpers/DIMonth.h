#pragma once

#include "platform/foundation/Date.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// A repeat-day pattern of a monthly scheduled item: the day of the month it falls on, 1 to 31, or -1 for the
// month's last day. A day past the month's length falls on its last day (the 31st falls on 30 April and on
// 28 or 29 February). The unit is always "Day". A count of 0 or below -1, or another unit, matches no day;
// the editor never writes one, but one may arrive from another computer, so it is a value, not a crash.
class DIMonth {
public:
    static inline const QString className = QStringLiteral("DIMonth");
    static inline const QString countKey = QStringLiteral("DIMonthCount");
    static inline const QString unitKey = QStringLiteral("DIMonthUnit");
    static inline const QString dayUnit = QStringLiteral("Day");
    static constexpr int64_t lastDayCount = -1;

    DIMonth() = default;
    // The unit must be "Day": any other unit is a programming error.
    DIMonth(int64_t count, const QString& unit);
    static DIMonth initWithCount(int64_t count, const QString& unit) { return DIMonth(count, unit); }

    int64_t count() const { return count_; }
    void setCount(int64_t count) { count_ = count; }
    const QString& unit() const { return unit_; }
    void setUnit(const QString& unit) { unit_ = unit; }

    bool includes(const Date& day) const;
    // True when some day matches the pattern: a count of -1 or 1 to 31 in days.
    bool matchesSomeDay() const;

    bool operator==(const DIMonth& other) const { return count_ == other.count_ && unit_ == other.unit_; }
    size_t hash() const;
    QString description() const;

    // Keyed archive: {"$class": "DIMonth", "DIMonthCount": count, "DIMonthUnit": unit}.
    QJsonObject encode() const;
    // Nothing when the object is not a readable DIMonth archive. The unit is kept as stored.
    static std::optional<DIMonth> decode(const QJsonObject& archive);

private:
    int64_t count_ = 1;
    QString unit_ = dayUnit;
};

inline size_t qHash(const DIMonth& pattern, size_t seed = 0) {
    return pattern.hash() ^ seed;
}
