#pragma once

#include "platform/foundation/Date.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// A repeat-day pattern of a weekly scheduled item: the day of the week it falls on, numbered 1 Sunday,
// 2 Monday ... 7 Saturday whatever the calendar's first weekday. A weekday outside 1 to 7 matches no day;
// it is never written by the editor but may arrive from another computer, so it is a value, not a crash.
class DIWeek {
public:
    static inline const QString className = QStringLiteral("DIWeek");
    static inline const QString weekdayKey = QStringLiteral("DIWeekWeekday");

    DIWeek() = default;
    explicit DIWeek(int64_t weekday) : weekday_(weekday) {}
    static DIWeek initWithWeekday(int64_t weekday) { return DIWeek(weekday); }

    int64_t weekday() const { return weekday_; }
    void setWeekday(int64_t weekday) { weekday_ = weekday; }

    bool includes(const Date& day) const;
    // True when some day matches the pattern.
    bool matchesSomeDay() const { return weekday_ >= 1 && weekday_ <= 7; }

    bool operator==(const DIWeek& other) const { return weekday_ == other.weekday_; }
    size_t hash() const { return static_cast<size_t>(weekday_); }
    QString description() const;

    // Keyed archive: {"$class": "DIWeek", "DIWeekWeekday": weekday}.
    QJsonObject encode() const;
    // Nothing when the object is not a readable DIWeek archive.
    static std::optional<DIWeek> decode(const QJsonObject& archive);

private:
    int64_t weekday_ = 1;
};

inline size_t qHash(const DIWeek& pattern, size_t seed = 0) {
    return pattern.hash() ^ seed;
}
