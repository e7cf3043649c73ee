#pragma once

#include "model/helpers/DIMonth.h"
#include "model/helpers/DIWeek.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// An element of a stored rule array that is neither a readable DIWeek nor a readable DIMonth (another class
// name, a missing key, a value of the wrong kind). It keeps its archived form, so reading and writing an item
// back loses nothing, and it matches no day; the repeat-settings check reports it and its repair removes it.
struct UnreadableRule {
    QJsonValue archived;
    bool operator==(const UnreadableRule& other) const = default;
};

// One repeat-day pattern of a scheduled item's rule array.
using RepeatRule = std::variant<DIWeek, DIMonth, UnreadableRule>;

namespace repeat_rules {
// The key under which every archived element names its class.
inline const QString classKey = QStringLiteral("$class");

bool includes(const RepeatRule& rule, const Date& day);
bool matchesSomeDay(const RepeatRule& rule);
bool isWeek(const RepeatRule& rule);
bool isMonth(const RepeatRule& rule);
QString description(const RepeatRule& rule);

// The stored form of a rule array: a JSON array of the elements' keyed archives, in order.
QJsonValue archive(const QList<RepeatRule>& rules);
// Reads a stored rule array back. Never fails: a value that is not an array becomes one unreadable element,
// an element that cannot be read becomes an unreadable element, so a damaged archive is reported and
// repaired by validation instead of being lost or crashing the reader.
QList<RepeatRule> unarchive(const QJsonValue& stored);

// A whole number stored in an archive (JSON numbers are doubles); nothing when it is not a whole number
// within the 64-bit range.
std::optional<int64_t> archivedInteger(const QJsonValue& value);
} // namespace repeat_rules
