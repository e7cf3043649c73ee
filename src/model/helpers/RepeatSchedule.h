#pragma once

#include "model/helpers/RepeatRule.h"
#include "platform/foundation/Date.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The repeat settings of a scheduled item, and the occurrence dates they give, as a plain value: the item
// fills one from its attributes and asks it, so the calendar rules are tested without a store.
//
// Occurrences are walked one day at a time from `nextDueDate`. With an interval of k, the block (week or
// month) that holds `nextDueDate` is "on", the k - 1 blocks after it are passed over, and so on; weekly
// blocks run from Sunday to Saturday, monthly blocks from the 1st. No walk goes further than
// `searchSpanYears` past `nextDueDate`: a pattern that matches no day, or an interval longer than that, ends
// the walk there instead of running without bound.
struct RepeatSchedule {
    static inline const QString week = QStringLiteral("Week");
    static inline const QString month = QStringLiteral("Month");
    static constexpr int searchSpanYears = 100;

    // Sub-codes of an invalid repeat setting.
    static inline const QString typeAbsentButSettingsPresent = QStringLiteral("12FB1");
    static inline const QString intervalAbsent = QStringLiteral("12FB2");
    static inline const QString weekRuleOfWrongClass = QStringLiteral("12FB3");
    static inline const QString monthRuleOfWrongClass = QStringLiteral("12FB4");
    static inline const QString unknownRepeatType = QStringLiteral("12FB5");
    static inline const QString ruleMatchingNoDay = QStringLiteral("12FB6");
    static inline const QString endsAfterBelowOne = QStringLiteral("12FB7");

    Date nextDueDate;
    std::optional<QString> repeatType;
    std::optional<int64_t> repeatInterval;
    std::optional<QList<RepeatRule>> repeatRules;
    std::optional<int64_t> endsAfter;

    bool repeats() const { return repeatType.has_value(); }
    bool hasKnownRepeatType() const { return repeatType == week || repeatType == month; }

    // The default rule of a day, for an item without rules: the day's weekday for "Week"; for "Month" the
    // day of the month, or -1 when the day is its month's last. Nothing for any other type.
    static std::optional<RepeatRule> componentForDate(const Date& day, const QString& repeatType);

    // Whether the day matches the item's rules, or without rules the default rule of the current
    // `nextDueDate`. A one-off item, an unknown repeat type and an empty rule array match no day.
    bool includes(const Date& day) const;

    // Occurrence dates from `nextDueDate` through `lastDay`, ascending, at most `limit` of them (a negative
    // limit: no limit). A one-off item yields `nextDueDate` alone when it is on or before `lastDay`.
    QList<Date> upcomingDatesUntil(const Date& lastDay, int32_t limit) const;
    // The same, limited to `endsAfter` occurrences when that is set.
    QList<Date> upcomingDatesUntil(const Date& lastDay) const;

    // The first occurrence on or after `nextDueDate`, and the one after it; nothing when the search finds
    // none within its bound.
    std::optional<Date> firstOccurrence() const;
    std::optional<Date> followingOccurrence() const;

    // "Never", "Weekly", "Monthly", "Weekly (Custom)", "Monthly (Custom)" or "Every 2 Weeks".
    QString repeatDescription() const;

    // The sub-code of the first disagreement among the repeat fields, or nothing when they agree.
    std::optional<QString> invalidSettingsCode() const;
    // Brings the repeat fields into agreement; afterwards `invalidSettingsCode()` answers nothing.
    void fixRepeatSettings();

private:
    std::optional<QList<RepeatRule>> effectiveRules() const;
};
