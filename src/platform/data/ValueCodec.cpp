/*
 * Carries attribute values between memory and the store's columns. On the way in, normalized()
 * brings a loosely typed value to the one form its attribute type uses in memory, toStored() turns
 * that form into null, an integer or text, and bind() hands it to the statement. bindValue() goes
 * straight to the statement for values already in that form and takes the longer path for the
 * rest, so a change to a stored form has to be made on both paths. On the way out, fromColumn()
 * lets the attribute type decide how a column is read.
 */
#include "platform/data/ValueCodec.h"

#include "platform/data/SqlConnection.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
// Unsigned 64-bit values are not counted: callers read through toLongLong(), which cannot hold
// their upper half. Bool is not counted either, so normalized() tests for it separately.
bool isIntegerType(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Long:
        return true;
    default:
        return false;
    }
}

// The value with every text in it, keys included, as the store keeps it.
QVariant withStorableTexts(const QVariant& value) {
    // Maps and lists are rebuilt level by level, however deep they nest; numbers, booleans and
    // other types pass through unchanged. Two keys that become equal once their stray surrogates
    // are replaced end up as one entry, holding the value met last.
    switch (value.typeId()) {
    case QMetaType::QString:
        return ValueCodec::storableText(value.toString());
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap original = value.toMap();
        for (auto entry = original.cbegin(); entry != original.cend(); ++entry)
            map.insert(ValueCodec::storableText(entry.key()), withStorableTexts(entry.value()));
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList())
            list.append(withStorableTexts(item));
        return list;
    }
    case QMetaType::QStringList: {
        QStringList list;
        for (const QString& item : value.toStringList())
            list.append(ValueCodec::storableText(item));
        return list;
    }
    default:
        return value;
    }
}
} // namespace

QString ValueCodec::storableText(const QString& text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    // The mask keeps the top five bits, which all surrogates share: 0xDE00 gives 0xD800 and stops
    // the scan, while 0xE000 stays 0xE000 and is passed over.
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    // Most text holds no surrogate at all and is answered as it is, without a copy. (Every save binds its
    // texts through here: the units are read as they are, a surrogate being 0xD800 to 0xDFFF.)
    while (i < size && (units[i] & 0xF800) != 0xD800)
        ++i;
    if (i == size)
        return text;
    // Everything before i is known to hold no surrogate, so the repair starts here and not at the
    // beginning.
    QString result = text;
    for (; i < size; ++i) {
        const QChar c = result[i];
        // A proper pair is stepped over whole, or its low half would be taken for a stray in the
        // next round. 0xD83D 0xDE00 stays as it is; 0xD83D followed by "a" becomes U+FFFD and "a".
        // A high surrogate at the very end has no partner and is replaced too.
        if (c.isHighSurrogate() && i + 1 < size && result[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

// Two different empty answers come from here: an optional without a value means the value does not
// fit the type, while an optional holding an invalid QVariant means the attribute is absent.
std::optional<QVariant> ValueCodec::normalized(AttributeType type, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (type) {
    case AttributeType::Text:
        if (value.typeId() == QMetaType::QString)
            return QVariant(storableText(value.toString()));
        return std::nullopt;
    case AttributeType::Decimal:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value;
        if (isIntegerType(value))
            return QVariant::fromValue(Decimal(int64_t(value.toLongLong())));
        if (value.typeId() == QMetaType::QString) {
            if (auto decimal = Decimal::fromString(value.toString()))
                return QVariant::fromValue(*decimal);
        }
        return std::nullopt;
    // A Date loses its time of day here, so 1970-01-02 05:00 UTC is held as 1970-01-02 00:00 UTC.
    case AttributeType::Day:
        if (value.metaType() == QMetaType::fromType<Date>())
            return QVariant::fromValue(value.value<Date>().utcDay());
        if (value.typeId() == QMetaType::QString) {
            if (auto day = Date::fromDayString(value.toString()))
                return QVariant::fromValue(*day);
        }
        return std::nullopt;
    case AttributeType::Instant:
        if (value.metaType() == QMetaType::fromType<Date>())
            return value;
        if (isIntegerType(value))
            return QVariant::fromValue(Date::fromMSecsSinceEpoch(value.toLongLong()));
        return std::nullopt;
    case AttributeType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Any integer but 0 counts as true, and toStored() then writes 1 for it: a 5 does not come
        // back as 5.
        if (isIntegerType(value))
            return QVariant(value.toLongLong() != 0);
        return std::nullopt;
    case AttributeType::Integer:
        if (isIntegerType(value))
            return QVariant(value.toLongLong());
        if (value.typeId() == QMetaType::Bool)
            return QVariant(qint64(value.toBool() ? 1 : 0));
        return std::nullopt;
    // The outermost value must be a map or a QVariantList; a QStringList is accepted only further
    // inside.
    case AttributeType::Archived:
        if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
            return withStorableTexts(value);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ValueCodec::Stored> ValueCodec::toStored(AttributeType type, const QVariant& raw) {
    const std::optional<QVariant> value = normalized(type, raw);
    if (!value)
        return std::nullopt;
    Stored stored;
    // Absent is a success, not a refusal: the untouched Stored has kind Null and binds as NULL.
    if (!value->isValid())
        return stored;
    switch (type) {
    case AttributeType::Text:
        stored.kind = Stored::Kind::Text;
        stored.text = value->toString();
        break;
    case AttributeType::Decimal:
        stored.kind = Stored::Kind::Text;
        stored.text = value->value<Decimal>().toString();
        break;
    case AttributeType::Day:
        stored.kind = Stored::Kind::Text;
        stored.text = value->value<Date>().toDayString();
        break;
    case AttributeType::Instant:
        stored.kind = Stored::Kind::Integer;
        stored.integer = value->value<Date>().toMSecsSinceEpoch();
        break;
    case AttributeType::Boolean:
        stored.kind = Stored::Kind::Integer;
        stored.integer = value->toBool() ? 1 : 0;
        break;
    case AttributeType::Integer:
        stored.kind = Stored::Kind::Integer;
        stored.integer = value->toLongLong();
        break;
    case AttributeType::Archived:
        stored.kind = Stored::Kind::Text;
        stored.text = QString::fromUtf8(QJsonDocument::fromVariant(*value).toJson(QJsonDocument::Compact));
        break;
    }
    return stored;
}

std::optional<Date> ValueCodec::dayFromStoredText(std::string_view text) {
    // The length is tested first, which is what makes the fixed positions below valid to read.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    // Builds the number digit by digit: for "2024-03-15", number(5, 2) goes from 0 to 3. The loop
    // above has already made sure that these bytes are digits.
    const auto number = [&](size_t from, size_t length) {
        int value = 0;
        for (size_t i = from; i < from + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    // Digits in the right places can still name no day: "2023-02-29" gets this far and is refused
    // by isValid().
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    if (!day.isValid())
        return std::nullopt;
    return Date::fromQDate(day);
}

QVariant ValueCodec::fromColumn(AttributeType type, const SqlStatement& statement, int column) {
    if (statement.isNull(column))
        return {};
    switch (type) {
    case AttributeType::Text:
        return statement.textValue(column);
    case AttributeType::Decimal: {
        const auto decimal = Decimal::fromString(statement.textView(column));
        return decimal ? QVariant::fromValue(*decimal) : QVariant();
    }
    case AttributeType::Day: {
        const auto day = ValueCodec::dayFromStoredText(statement.textView(column));
        return day ? QVariant::fromValue(*day) : QVariant();
    }
    case AttributeType::Instant:
        return QVariant::fromValue(Date::fromMSecsSinceEpoch(statement.intValue(column)));
    case AttributeType::Boolean:
        return QVariant(statement.intValue(column) != 0);
    case AttributeType::Integer:
        return QVariant(qint64(statement.intValue(column)));
    case AttributeType::Archived: {
        const std::string_view text = statement.textView(column);
        // fromRawData wraps the column's bytes without copying them, so they must stay in place
        // until fromJson returns. The document owns what it parsed and does not need them
        // afterwards.
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
        if (document.isObject())
            return document.object().toVariantMap();
        if (document.isArray())
            return document.array().toVariantList();
        // Text that fails to parse gives a document that is neither object nor array, and so reads
        // as absent.
        return {};
    }
    }
    return {};
}

void ValueCodec::bindValue(SqlStatement& statement, int index, AttributeType type, const QVariant& value) {
    // Every value of every record a save writes comes here: the forms records hold are bound at once.
    if (!value.isValid() || value.isNull()) {
        statement.bindNull(index);
        return;
    }
    // The casts below read the variant's own memory as the named type, so each one needs an exact
    // match of the held type first. A type that is merely convertible must take the path through
    // toStored().
    const QMetaType held = value.metaType();
    switch (type) {
    case AttributeType::Text:
        if (held.id() == QMetaType::QString) {
            statement.bindText(index, storableText(*static_cast<const QString*>(value.constData())));
            return;
        }
        break;
    case AttributeType::Decimal:
        if (held == QMetaType::fromType<Decimal>()) {
            // Skips the QString that toStored() makes; both ways must spell a decimal identically,
            // or equal values would be stored as different text.
            statement.bindUtf8(index, static_cast<const Decimal*>(value.constData())->toStdString());
            return;
        }
        break;
    case AttributeType::Day:
        if (held == QMetaType::fromType<Date>()) {
            statement.bindText(index, static_cast<const Date*>(value.constData())->utcDay().toDayString());
            return;
        }
        break;
    case AttributeType::Instant:
        if (held == QMetaType::fromType<Date>()) {
            statement.bindInt(index, static_cast<const Date*>(value.constData())->toMSecsSinceEpoch());
            return;
        }
        break;
    case AttributeType::Boolean:
        if (held.id() == QMetaType::Bool) {
            statement.bindInt(index, *static_cast<const bool*>(value.constData()) ? 1 : 0);
            return;
        }
        break;
    case AttributeType::Integer:
        // Only a qint64 is read directly. A plain int is narrower, so it breaks out and is widened
        // by normalized().
        if (held.id() == QMetaType::LongLong) {
            statement.bindInt(index, *static_cast<const qint64*>(value.constData()));
            return;
        }
        break;
    // Archived values have no shortcut: their texts must be made storable and the whole turned
    // into JSON first.
    case AttributeType::Archived:
        break;
    }
    // A value that does not fit its type is bound as NULL, with no error to the caller; one who
    // needs to know must ask toStored() or normalized() beforehand.
    bind(statement, index, toStored(type, value).value_or(Stored{}));
}

// Only the field that the kind names is read; the other one keeps its default and means nothing.
void ValueCodec::bind(SqlStatement& statement, int index, const Stored& value) {
    switch (value.kind) {
    case Stored::Kind::Null:
        statement.bindNull(index);
        break;
    case Stored::Kind::Integer:
        statement.bindInt(index, value.integer);
        break;
    case Stored::Kind::Text:
        statement.bindText(index, value.text);
        break;
    }
}
