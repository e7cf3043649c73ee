/*
 * Converts between property lists and QVariant trees by way of libplist's node trees. Reading
 * screens the bytes for NUL characters, lets the library parse them, and copies the nodes into
 * variants with toVariant(). Writing builds nodes with toNode(), has the library print them as
 * XML, and replaces the file in one step. Both directions hold the C numeric locale while the
 * library handles text. Failures come back as an empty optional or false, with a message if the
 * caller gave a place for one.
 */
#include "platform/plist/PropertyList.h"

#include "platform/foundation/CNumericLocaleScope.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// The format counts dates in seconds from 2001-01-01 00:00 UTC.
const qint64 referenceEpochMSecs =
    QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();

// Freeing a node frees everything beneath it, so only the root of a tree may be held by a NodePtr;
// a child already put into a container must not be.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using NodePtr = std::unique_ptr<void, NodeDeleter>;

// Text and data the library hands out come from malloc, so they go back through free, not delete.
struct MallocDeleter {
    void operator()(char* text) const { std::free(text); }
};
using CString = std::unique_ptr<char, MallocDeleter>;

// Copies a node and, by recursion, all it contains. The node stays the caller's, and the result
// does not point into the tree. A node with no value gives an invalid QVariant.
QVariant toVariant(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // The library keeps every integer in 64 unsigned bits; negative numbers arrive in two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast restores the sign: 64 set bits become -1.
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // Read by its length: the library's copying reader asserts on a string holding a NUL.
        uint64_t length = 0;
        // This pointer belongs to the node and is not freed here, unlike the key text below, which
        // is a copy.
        const char* raw = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(raw ? raw : "", raw ? qsizetype(length) : 0));
    }
    case PLIST_KEY: {
        char* raw = nullptr;
        plist_get_key_val(node, &raw);
        CString text(raw);
        return QVariant(QString::fromUtf8(raw ? raw : ""));
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        // The iterator is allocated by the library and has to be freed by hand after the loop.
        plist_dict_new_iter(node, &iterator);
        while (iterator) {
            char* rawKey = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &value);
            // A null key marks the end of the dictionary.
            if (!rawKey)
                break;
            CString key(rawKey);
            // The map sorts by key, so the order of entries in the source is not kept.
            map.insert(QString::fromUtf8(rawKey), toVariant(value));
        }
        std::free(iterator);
        return map;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The fraction is cut to whole milliseconds: 86400 seconds and 1999 microseconds give
        // 2001-01-02 00:00:00.001 UTC.
        const qint64 msecs = referenceEpochMSecs + qint64(seconds) * 1000 + microseconds / 1000;
        return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        CString bytes(raw);
        return QByteArray(raw, qsizetype(length));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        // The result is a plain unsigned number, so toNode() would write it back as an integer,
        // not as a UID.
        return QVariant(quint64(value));
    }
    case PLIST_NONE:
        break;
    }
    return QVariant();
}

// The XML form writes whole seconds; the fraction is dropped here (towards the past) so that what is
// written does not depend on how the library rounds.
plist_t dateNode(const QDateTime& instant) {
    const qint64 offset = instant.toMSecsSinceEpoch() - referenceEpochMSecs;
    qint64 seconds = offset / 1000;
    // Division rounds towards zero, so instants before 2001 need a step back: an offset of -1500
    // ms gives -1 with remainder -500, and becomes -2.
    if (offset % 1000 < 0)
        seconds -= 1;
    // The library takes seconds as a signed 32-bit number, which spans from late 1932 to early
    // 2069. A date beyond that gives null, for which the caller supplies the message.
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return nullptr;
    return plist_new_date(int32_t(seconds), 0);
}

// Builds a new node that the caller owns, or returns null with the reason in `problem`, which must
// not be null. One value without a property-list form anywhere in the tree fails the whole
// conversion.
plist_t toNode(const QVariant& value, QString* problem) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // A negative number is stored as its two's complement bits, which toVariant() turns back.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Larger values would come back negative, since toVariant() reads integers as signed: 2^63
        // would return as -2^63.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            *problem = QStringLiteral("integer too large for a property list");
            return nullptr;
        }
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        // The library takes the text as a C string and would cut it at the first NUL.
        if (value.toString().contains(QChar(0))) {
            *problem = QStringLiteral("a string holding a NUL character has no property-list form");
            return nullptr;
        }
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        // A plain date becomes midnight UTC of that day, so it does not shift with the local time
        // zone. It reads back as a date and time.
        const QDateTime instant = value.metaType().id() == QMetaType::QDate
                                      ? QDateTime(value.toDate(), QTime(0, 0), QTimeZone::utc())
                                      : value.toDateTime();
        plist_t node = instant.isValid() ? dateNode(instant) : nullptr;
        if (!node)
            *problem = QStringLiteral("date outside the range of a property list");
        return node;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Held here until complete, so that an early return frees the array together with the
        // children already in it.
        NodePtr array(plist_new_array());
        for (const QVariant& item : value.toList()) {
            plist_t child = toNode(item, problem);
            if (!child)
                return nullptr;
            // The array now owns the child, which must not be freed separately.
            plist_array_append_item(static_cast<plist_t>(array.get()), child);
        }
        return static_cast<plist_t>(array.release());
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        NodePtr dict(plist_new_dict());
        // A hash goes through a sorted map, so the same content is written in the same key order
        // each time.
        const QVariantMap map = value.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            if (entry.key().contains(QChar(0))) {
                *problem = QStringLiteral("a key holding a NUL character has no property-list form");
                return nullptr;
            }
            plist_t child = toNode(entry.value(), problem);
            // The inner call has already set the reason.
            if (!child)
                return nullptr;
            plist_dict_set_item(static_cast<plist_t>(dict.get()), entry.key().toUtf8().constData(), child);
        }
        return static_cast<plist_t>(dict.release());
    }
    default:
        break;
    }
    *problem = value.isValid() ? QStringLiteral("a value of type %1 has no property-list form")
                                     .arg(QString::fromLatin1(value.metaType().name()))
                               : QStringLiteral("an empty value has no property-list form");
    return nullptr;
}

void report(QString* errorMessage, const QString& text) {
    if (errorMessage)
        *errorMessage = text;
}

// Puts the first byte highest: 0x01 0x2C gives 300. At most 8 bytes fit the result.
quint64 bigEndian(const char* bytes, int size) {
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

// Whether some string object of a binary property list holds a NUL character, found from the object
// table as the library reads it; none when the table itself is damaged. A string with a NUL would be
// cut short (a key) or end the process (a value) in the library.
std::optional<bool> binaryHoldsNul(const QByteArray& data) {
    constexpr qsizetype headerSize = 8;
    constexpr qsizetype trailerSize = 32;
    const qsizetype size = data.size();
    if (size < headerSize + trailerSize)
        return false; // too short to be one: the library refuses it
    const char* bytes = data.constData();
    const char* trailer = bytes + size - trailerSize;
    const int offsetSize = quint8(trailer[6]);
    const quint64 objectCount = bigEndian(trailer + 8, 8);
    const quint64 tableOffset = bigEndian(trailer + 24, 8);
    const quint64 objectsEnd = quint64(size - trailerSize);
    // The order matters: the width is checked before it divides, and the table's start before it
    // is subtracted. Dividing instead of multiplying keeps a huge count from overflowing: 100
    // bytes of table with 2-byte offsets allow at most 50 objects.
    if (offsetSize < 1 || offsetSize > 8 || tableOffset < quint64(headerSize) || tableOffset > objectsEnd ||
        objectCount > (objectsEnd - tableOffset) / quint64(offsetSize))
        return std::nullopt;
    for (quint64 index = 0; index < objectCount; ++index) {
        const quint64 offset = bigEndian(bytes + tableOffset + index * quint64(offsetSize), offsetSize);
        // Objects must lie between the header and the offset table, so tableOffset serves as the
        // end for every bound below.
        if (offset < quint64(headerSize) || offset >= tableOffset)
            return std::nullopt;
        const quint8 marker = quint8(bytes[offset]);
        const int type = marker & 0xF0;
        if (type != 0x50 && type != 0x60) // ASCII and UTF-16 strings
            continue;
        // The low half of the marker is the length: 0x53 is an ASCII string of 3 characters that
        // starts at the next byte.
        quint64 length = marker & 0x0F;
        quint64 start = offset + 1;
        if (length == 0x0F) {
            // The length follows as an integer object of 1, 2, 4 or 8 bytes.
            if (start >= tableOffset || (quint8(bytes[start]) & 0xF0) != 0x10)
                return std::nullopt;
            // The low half gives the size as a power of two: 0x11 means 1 << 1, a length of 2
            // bytes.
            const int lengthSize = 1 << (quint8(bytes[start]) & 0x0F);
            if (lengthSize > 8 || start + 1 + quint64(lengthSize) > tableOffset)
                return std::nullopt;
            length = bigEndian(bytes + start + 1, lengthSize);
            start += 1 + quint64(lengthSize);
        }
        const quint64 unitSize = type == 0x60 ? 2 : 1;
        // The length counts characters, not bytes: with 20 bytes left, a UTF-16 string may claim
        // at most 10 units. The division again avoids an overflow.
        if (length > (tableOffset - start) / unitSize)
            return std::nullopt;
        for (quint64 unit = 0; unit < length; ++unit) {
            const char* at = bytes + start + unit * unitSize;
            // In UTF-16 a single zero byte is ordinary, as in 0x00 0x41 for "A"; only a pair of
            // zeros is a NUL.
            if (at[0] == 0 && (unitSize == 1 || at[1] == 0))
                return true;
        }
    }
    return false;
}

} // namespace

std::optional<QVariant> PropertyList::fromData(const QByteArray& data, QString* errorMessage) {
    if (data.isEmpty()) {
        report(errorMessage, QStringLiteral("the property list is empty"));
        return std::nullopt;
    }
    // The library takes the size in 32 bits, and a larger one would be cut by the cast below.
    if (data.size() > qsizetype(std::numeric_limits<uint32_t>::max())) {
        report(errorMessage, QStringLiteral("the property list is too large"));
        return std::nullopt;
    }
    // Text of the XML form never holds a NUL; binary strings are looked at one by one.
    const bool binary = data.startsWith("bplist00");
    // Outside the binary form any zero byte is refused, which also turns away XML encoded as
    // UTF-16.
    const std::optional<bool> holdsNul = binary ? binaryHoldsNul(data) : std::optional(data.contains('\0'));
    if (!holdsNul) {
        report(errorMessage, QStringLiteral("the binary property list is damaged"));
        return std::nullopt;
    }
    if (*holdsNul) {
        report(errorMessage, QStringLiteral("the property list holds a NUL character"));
        return std::nullopt;
    }
    plist_t root = nullptr;
    {
        // The library reads a real's text with the C library, which would take "0.376" as 0 where the
        // decimal mark is a comma.
        CNumericLocaleScope numbers;
        plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    }
    // Takes the tree over before the check, so it is freed on every way out, after toVariant() has
    // copied it.
    NodePtr owner(root);
    if (!root) {
        report(errorMessage, QStringLiteral("the data is not a property list"));
        return std::nullopt;
    }
    return toVariant(root);
}

std::optional<QVariant> PropertyList::readFile(const QString& path, QString* errorMessage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report(errorMessage, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return fromData(file.readAll(), errorMessage);
}

std::optional<QByteArray> PropertyList::toXml(const QVariant& value, QString* errorMessage) {
    // Collected locally because toNode() writes through its pointer unconditionally, while
    // errorMessage may be null.
    QString problem;
    NodePtr root(toNode(value, &problem));
    if (!root) {
        report(errorMessage, problem);
        return std::nullopt;
    }
    char* raw = nullptr;
    uint32_t length = 0;
    {
        CNumericLocaleScope numbers; // reals are written with the C library too
        plist_to_xml(static_cast<plist_t>(root.get()), &raw, &length);
    }
    CString text(raw);
    if (!raw) {
        report(errorMessage, QStringLiteral("the property list could not be written"));
        return std::nullopt;
    }
    // Copies the text, since the library's buffer is freed on return.
    return QByteArray(raw, qsizetype(length));
}

bool PropertyList::writeXmlFile(const QVariant& value, const QString& path, QString* errorMessage) {
    // Converted before the file is opened, so a value that cannot be written leaves the path
    // untouched.
    std::optional<QByteArray> xml = toXml(value, errorMessage);
    if (!xml)
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(). If a step fails
    // before that, the earlier file at the path stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(errorMessage, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    // A short write skips commit(), so a partly written list does not replace the old one.
    if (file.write(*xml) != xml->size() || !file.commit()) {
        report(errorMessage, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
