#pragma once

#include "platform/data/EntityDescription.h"
#include "platform/foundation/Date.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <string_view>

class SqlStatement;

// Between the values records hold and their stored forms: decimals as canonical text, days as
// "YYYY-MM-DD", instants as milliseconds, booleans and integers as integers, archived values as JSON.
namespace ValueCodec {
struct Stored {
    enum class Kind { Null, Integer, Text } kind = Kind::Null;
    qint64 integer = 0;
    QString text;
};

// Nothing when the value cannot be held by an attribute of this type.
std::optional<Stored> toStored(AttributeType type, const QVariant& value);
// The value in memory; an absent column is an invalid QVariant. Stored text that does not read as
// its type (a damaged file) reads as absent.
QVariant fromColumn(AttributeType type, const SqlStatement& statement, int column);
// A stored day, read as Date::fromDayString reads it, without making a QString of the column first:
// exactly "YYYY-MM-DD" in ASCII digits (a byte beyond ASCII is never one of them); nothing otherwise.
std::optional<Date> dayFromStoredText(std::string_view text);
void bind(SqlStatement& statement, int index, const Stored& value);
// Binds what toStored makes of the value (absent when it cannot be held), without the copies between.
void bindValue(SqlStatement& statement, int index, AttributeType type, const QVariant& value);
// The in-memory form of a value given by generic code (an int for an integer attribute becomes
// qint64, a QString for a decimal attribute is parsed); nothing when it does not fit the type.
// Text, also inside archived values, is taken as storableText makes it.
std::optional<QVariant> normalized(AttributeType type, const QVariant& value);
// The text as the store keeps it: a UTF-16 surrogate without its partner (which UTF-8 cannot carry)
// becomes U+FFFD, so that a record holds in memory what the store gives back.
QString storableText(const QString& text);
} // namespace ValueCodec
