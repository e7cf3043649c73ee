/*
 * Turns a record's identity into its text form and back. Writing joins store, entity and row;
 * reading cuts the text at the first two slashes after the scheme and puts each piece through its
 * own check. An ObjectID is built once all of them pass, and a failed check gives an empty
 * optional.
 */
#include "platform/data/ObjectID.h"

namespace {
bool isUpperHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

// 8-4-4-4-12 upper-case hexadecimal digits.
bool isStoreIdentifier(QStringView text) {
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < 36; ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != u'-' : !isUpperHex(text[i]))
            return false;
    }
    return true;
}

// 1 to 64 ASCII letters and digits, the first an upper-case letter: "Account2" passes, "account"
// and "2Account" do not.
bool isEntityName(QStringView text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    return text[0] >= u'A' && text[0] <= u'Z';
}
} // namespace

QString ObjectID::uriRepresentation() const {
    return QStringLiteral("x-dl://%1/%2/p%3").arg(store_, entity_).arg(row_);
}

std::optional<ObjectID> ObjectID::fromURIRepresentation(const QString& text) {
    static const QString scheme = QStringLiteral("x-dl://");
    if (!text.startsWith(scheme) || text.size() > 200)
        return std::nullopt;
    const QStringView rest = QStringView(text).mid(scheme.size());
    const qsizetype firstSlash = rest.indexOf(u'/');
    if (firstSlash < 0)
        return std::nullopt;
    // Further slashes stay in the row part, where the digit check refuses them.
    const qsizetype secondSlash = rest.indexOf(u'/', firstSlash + 1);
    if (secondSlash < 0)
        return std::nullopt;
    const QStringView store = rest.left(firstSlash);
    const QStringView entity = rest.mid(firstSlash + 1, secondSlash - firstSlash - 1);
    const QStringView row = rest.mid(secondSlash + 1);
    if (!isStoreIdentifier(store) || !isEntityName(entity))
        return std::nullopt;
    // "p" and a positive row number without leading zeros or signs.
    if (row.size() < 2 || row.size() > 19 || row[0] != u'p' || row[1] == u'0')
        return std::nullopt;
    for (QChar c : row.mid(1))
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    // At most 18 digits get here, and the largest such number, 999999999999999999, fits in qint64.
    const qint64 number = row.mid(1).toLongLong(&ok);
    if (!ok || number <= 0)
        return std::nullopt;
    return ObjectID(store.toString(), entity.toString(), number);
}
