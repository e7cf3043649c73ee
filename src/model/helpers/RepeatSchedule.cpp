/*
 * Turns a repeat setting into dates and keeps that setting consistent. The stored rules, or a
 * default one derived from the due date, are tested against each day of a walk that jumps over the
 * blocks the interval leaves out. The first and following occurrences are the same walk with a
 * limit of one or two. Asking whether a single day is included consults the rules alone, not the
 * interval. Validation and repair go through the same fields, so a change to what counts as
 * invalid has to be made in both.
 */
#include "model/helpers/RepeatSchedule.h"

#include <algorithm>
#include <limits>

namespace {
// Rules are alternatives, so one that can match is enough to make the walk worthwhile. An empty
// list gives false.
bool anyRuleMatchesSomeDay(const QList<RepeatRule>& rules) {
    return std::any_of(rules.begin(), rules.end(),
                       [](const RepeatRule& rule) { return repeat_rules::matchesSomeDay(rule); });
}

bool anyRuleIncludes(const QList<RepeatRule>& rules, const Date& day) {
    return std::any_of(rules.begin(), rules.end(),
                       [&](const RepeatRule& rule) { return repeat_rules::includes(rule, day); });
}
} // namespace

std::optional<RepeatRule> RepeatSchedule::componentForDate(const Date& day, const QString& repeatType) {
    if (repeatType == week)
        return DIWeek(day.weekday_dl());
    if (repeatType == month) {
        // The last day is stored as such and not by its number: a due date of 30 April gives the
        // month's end, so the next one is 31 May, whereas 29 April gives day 29.
        const int64_t count = day == day.endOfMonth_dl() ? DIMonth::lastDayCount : day.day_dl();
        return DIMonth(count, DIMonth::dayUnit);
    }
    return std::nullopt;
}

std::optional<QList<RepeatRule>> RepeatSchedule::effectiveRules() const {
    if (!hasKnownRepeatType())
        return std::nullopt;
    // Stored rules win even when the list is empty. An empty list matches no day; only an absent
    // one falls back to the default rule.
    if (repeatRules)
        return *repeatRules;
    // Both dereferences hold a value: the type was checked above, and each known type yields a
    // rule.
    return QList<RepeatRule>{*componentForDate(nextDueDate, *repeatType)};
}

bool RepeatSchedule::includes(const Date& day) const {
    const std::optional<QList<RepeatRule>> rules = effectiveRules();
    return rules && anyRuleIncludes(*rules, day);
}

QList<Date> RepeatSchedule::upcomingDatesUntil(const Date& lastDay, int32_t limit) const {
    QList<Date> dates;
    // Zero needs its own exit, since the walk below checks the limit only when it is positive and
    // would run on to the bound.
    if (limit == 0)
        return dates;
    if (!repeats()) {
        if (nextDueDate.isOnOrBefore_dl(lastDay))
            dates.append(nextDueDate);
        return dates;
    }
    // Worked out once for the walk: the default rule follows `nextDueDate`, which the walk does not change.
    const std::optional<QList<RepeatRule>> rules = effectiveRules();
    // Without this test, rules that match nothing would have every day of the whole search span
    // tried in vain.
    if (!rules || !anyRuleMatchesSomeDay(*rules))
        return dates;

    const Date bound = std::min(lastDay, nextDueDate.monthsLater_DL(searchSpanYears * 12));
    const bool weekly = *repeatType == week;
    // An absent interval counts as 1 and skips nothing; an interval of 3 skips two blocks after
    // each one walked.
    const int64_t skippedBlocks = repeatInterval.value_or(1) - 1;
    // Over 100 years this is 5300 weeks or 1200 months, at least as many blocks as the span holds.
    // Testing against it before the jump keeps the multiplication by 7 and the narrowing to int
    // within range.
    const int64_t maxSkippedBlocks = weekly ? int64_t{searchSpanYears} * 53 : int64_t{searchSpanYears} * 12;
    for (Date day = nextDueDate; day.isOnOrBefore_dl(bound);) {
        if (anyRuleIncludes(*rules, day)) {
            dates.append(day);
            if (limit > 0 && dates.size() == limit)
                break;
        }
        // With a weekly interval of 2 from Wednesday 3 January 2024, the walk tries the 3rd to the
        // 6th. The next day, Sunday the 7th, starts a block, so it moves on 7 days to Sunday the
        // 14th and tries that whole week.
        Date next = day.daysLater_DL(1);
        const bool blockStarts = weekly ? next.weekday_dl() == 1 : next.day_dl() == 1;
        if (blockStarts && skippedBlocks >= 1) {
            if (skippedBlocks > maxSkippedBlocks)
                break; // the next "on" block lies past the bound
            next = weekly ? next.daysLater_DL(skippedBlocks * 7)
                          : next.monthsLater_DL(static_cast<int>(skippedBlocks));
        }
        day = next;
    }
    return dates;
}

QList<Date> RepeatSchedule::upcomingDatesUntil(const Date& lastDay) const {
    if (!endsAfter)
        return upcomingDatesUntil(lastDay, -1);
    // No occurrence is left once the count is below one; a count beyond the 32-bit limit is never reached,
    // since the walk ends within its bound long before.
    const int64_t limit = std::clamp<int64_t>(*endsAfter, 0, std::numeric_limits<int32_t>::max());
    return upcomingDatesUntil(lastDay, static_cast<int32_t>(limit));
}

// The due date need not match its own rules: one on a Tuesday with a Friday rule gives that
// Friday. The `endsAfter` count plays no part here.
std::optional<Date> RepeatSchedule::firstOccurrence() const {
    const QList<Date> dates = upcomingDatesUntil(nextDueDate.monthsLater_DL(searchSpanYears * 12), 1);
    if (dates.isEmpty())
        return std::nullopt;
    return dates.first();
}

std::optional<Date> RepeatSchedule::followingOccurrence() const {
    // Two dates are asked for because the first one found may lie later than the due date. A
    // one-off item yields a single date and so has no following one.
    const QList<Date> dates = upcomingDatesUntil(nextDueDate.monthsLater_DL(searchSpanYears * 12), 2);
    if (dates.size() < 2)
        return std::nullopt;
    return dates.at(1);
}

QString RepeatSchedule::repeatDescription() const {
    if (!repeatType)
        return QStringLiteral("Never");
    const QString& type = *repeatType;
    const QString adverb = type == week    ? QStringLiteral("Weekly")
                           : type == month ? QStringLiteral("Monthly")
                                           : type;
    // Rules take precedence over the interval in the text: a custom weekly item with an interval
    // of 2 still reads "Weekly (Custom)".
    if (repeatRules)
        return QStringLiteral("%1 (Custom)").arg(adverb);
    if (repeatInterval.value_or(1) >= 2)
        return QStringLiteral("Every %1").arg(QStringLiteral("%1 %2s").arg(*repeatInterval).arg(type));
    return adverb;
}

std::optional<QString> RepeatSchedule::invalidSettingsCode() const {
    if (!repeatType) {
        if (repeatRules || endsAfter || repeatInterval)
            return typeAbsentButSettingsPresent;
        return std::nullopt;
    }
    if (!hasKnownRepeatType())
        return unknownRepeatType;
    if (repeatRules) {
        const bool weekly = *repeatType == week;
        for (const RepeatRule& rule : *repeatRules) {
            if (weekly && !repeat_rules::isWeek(rule))
                return weekRuleOfWrongClass;
            if (!weekly && !repeat_rules::isMonth(rule))
                return monthRuleOfWrongClass;
        }
        const bool allMatchSomeDay =
            std::all_of(repeatRules->begin(), repeatRules->end(),
                        [](const auto& rule) { return repeat_rules::matchesSomeDay(rule); });
        // The check for an empty list stands apart because all_of is true for one.
        if (repeatRules->isEmpty() || !allMatchSomeDay)
            return ruleMatchingNoDay;
    }
    if (!repeatInterval)
        return intervalAbsent;
    if (endsAfter && *endsAfter < 1)
        return endsAfterBelowOne;
    return std::nullopt;
}

void RepeatSchedule::fixRepeatSettings() {
    // An absent type comes here too, which clears settings left over without a type.
    if (!repeatType || !hasKnownRepeatType()) {
        // A type this system does not know cannot be walked: the item keeps its due date as a one-off.
        repeatType.reset();
        repeatRules.reset();
        endsAfter.reset();
        repeatInterval.reset();
        return;
    }
    if (!repeatInterval)
        repeatInterval = 1;
    if (repeatRules) {
        const bool weekly = *repeatType == week;
        const bool wrongClass = std::any_of(repeatRules->begin(), repeatRules->end(), [&](const auto& rule) {
            return weekly ? !repeat_rules::isWeek(rule) : !repeat_rules::isMonth(rule);
        });
        if (wrongClass) {
            // A single rule of the wrong class discards the whole list, and the item goes back to
            // the default rule of its due date.
            repeatRules.reset();
        } else {
            // Patterns that match no day add nothing to the schedule; the others keep it as the user set it.
            repeatRules->removeIf([](const RepeatRule& rule) { return !repeat_rules::matchesSomeDay(rule); });
            // An emptied list would match no day at all, while an absent one brings back the
            // default rule.
            if (repeatRules->isEmpty())
                repeatRules.reset();
        }
    }
    if (endsAfter && *endsAfter < 1)
        endsAfter = 1;
}
