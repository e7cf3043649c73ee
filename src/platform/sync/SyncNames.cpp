/*
 * Builds and checks the identifiers and file names that sync uses, without keeping any state. The
 * parsers rely on fixed widths to cut a name by position, and give nullopt for a name of another
 * form, such as a copy with a suffix.
 */
#include "platform/sync/SyncNames.h"

#include <QUuid>

namespace {
bool isUpperHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}
// ASCII digits only; empty text fails.
bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}
} // namespace

bool SyncNames::isDeviceId(const QString& text) {
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isUpperHex(text[i]))
            return false;
    }
    return true;
}

QString SyncNames::newUuid() {
    // Upper case is required: QUuid writes lower-case hex, which isDeviceId refuses.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool SyncNames::isCloudId(const QString& text) {
    if (text.isEmpty() || text.size() > 200)
        return false;
    // Refusing surrogates limits an id to characters of one UTF-16 unit.
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.isSurrogate())
            return false;
    return true;
}

bool SyncNames::isStoreId(const QString& text) {
    if (text.isEmpty() || text.size() > 64)
        return false;
    // Without dots or slashes, an id stays a single path component and cannot look like a
    // tombstone's name.
    for (QChar c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-')
            return false;
    return true;
}

QString SyncNames::changeFileName(int64_t sequence) {
    // Twelve is a minimum width: 42 gives 000000000042.chg, but a 13-digit sequence gives a name
    // that sequenceOfChangeFile refuses.
    return QStringLiteral("%1.chg").arg(sequence, 12, 10, QLatin1Char('0'));
}

std::optional<int64_t> SyncNames::sequenceOfChangeFile(const QString& name) {
    if (name.size() != 16 || !name.endsWith(QLatin1String(".chg")) || !allDigits(name.left(12)))
        return std::nullopt;
    // Twelve digits always fit in 64 bits.
    return name.left(12).toLongLong();
}

QString SyncNames::baselineFileName(const QString& device, int64_t sequence) {
    return QStringLiteral("%1-%2.base").arg(device).arg(sequence, 12, 10, QLatin1Char('0'));
}

std::optional<SyncNames::BaselineName> SyncNames::parseBaselineFileName(const QString& name) {
    // The length check comes first, so that name[36] exists.
    if (name.size() != 36 + 1 + 12 + 5 || !name.endsWith(QLatin1String(".base")) || name[36] != u'-')
        return std::nullopt;
    const QString device = name.left(36);
    const QString digits = name.mid(37, 12);
    if (!isDeviceId(device) || !allDigits(digits))
        return std::nullopt;
    return BaselineName{device, digits.toLongLong()};
}
