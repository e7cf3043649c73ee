/*
 * Passes each question about a repeat rule to the pattern the variant holds, and reads and writes
 * whole rule arrays as JSON. unarchive tries each pattern's decode and wraps what neither accepts
 * as UnreadableRule; archive later writes that value back as it was. The decoders in turn call
 * archivedInteger for their numbers.
 */
#include "model/helpers/RepeatRule.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace repeat_rules {
namespace {
// Merges several lambdas into one callable, since std::visit needs a single visitor that accepts
// every alternative. A new type in RepeatRule therefore has to be handled in each visit before the
// code compiles.
template <class... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };
// Lets the template arguments be deduced from the lambdas listed in braces.
template <class... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;
} // namespace

bool includes(const RepeatRule& rule, const Date& day) {
    return std::visit(Overloaded{[&](const DIWeek& week) { return week.includes(day); },
                                 [&](const DIMonth& month) { return month.includes(day); },
                                 [](const UnreadableRule&) { return false; }},
                      rule);
}

bool matchesSomeDay(const RepeatRule& rule) {
    return std::visit(Overloaded{[](const DIWeek& week) { return week.matchesSomeDay(); },
                                 [](const DIMonth& month) { return month.matchesSomeDay(); },
                                 [](const UnreadableRule&) { return false; }},
                      rule);
}

bool isWeek(const RepeatRule& rule) {
    return std::holds_alternative<DIWeek>(rule);
}
bool isMonth(const RepeatRule& rule) {
    return std::holds_alternative<DIMonth>(rule);
}

QString description(const RepeatRule& rule) {
    return std::visit(Overloaded{[](const DIWeek& week) { return week.description(); },
                                 [](const DIMonth& month) { return month.description(); },
                                 [](const UnreadableRule&) { return QStringLiteral("unreadable rule"); }},
                      rule);
}

QJsonValue archive(const QList<RepeatRule>& rules) {
    QJsonArray elements;
    for (const RepeatRule& rule : rules) {
        elements.append(std::visit(Overloaded{[](const DIWeek& week) { return QJsonValue(week.encode()); },
                                              [](const DIMonth& month) { return QJsonValue(month.encode()); },
                                              [](const UnreadableRule& other) { return other.archived; }},
                                   rule));
    }
    return elements;
}

QList<RepeatRule> unarchive(const QJsonValue& stored) {
    // Anything but an array, null included, ends here, while an empty array gives an empty list.
    if (!stored.isArray())
        return {UnreadableRule{stored}};
    QList<RepeatRule> rules;
    for (const QJsonValue element : stored.toArray()) {
        // An element that is not an object becomes an empty one, which both decoders refuse for
        // want of a class name; the original element is what gets stored below.
        const QJsonObject object = element.toObject();
        if (const std::optional<DIWeek> week = DIWeek::decode(object))
            rules.append(*week);
        else if (const std::optional<DIMonth> month = DIMonth::decode(object))
            rules.append(*month);
        else
            rules.append(UnreadableRule{element});
    }
    return rules;
}

std::optional<int64_t> archivedInteger(const QJsonValue& value) {
    const QVariant number = value.toVariant();
    // Qt hands over a JSON number as a 64-bit integer or as a double, depending on how it is held,
    // so both kinds are accepted. Strings, booleans and null are neither and give nothing.
    if (number.typeId() == QMetaType::LongLong)
        return number.toLongLong();
    if (number.typeId() != QMetaType::Double)
        return std::nullopt;
    // A double is a whole number only when it is finite, has no fraction and is within the range where
    // doubles still count in steps of one.
    const double real = number.toDouble();
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    // 3.0 passes and becomes 3, while 3.5 is refused for its fraction. The limit itself is still
    // accepted, and it lies far inside the 64-bit range, so the cast below cannot overflow.
    if (!std::isfinite(real) || std::trunc(real) != real || std::fabs(real) > exactLimit)
        return std::nullopt;
    return static_cast<int64_t>(real);
}
} // namespace repeat_rules
