/*
 * Converts clock readings and stamps to text and back. HlcTime uses a short "wall:counter" form,
 * SyncStamp a padded key that sorts as text; both parsers return nothing for malformed or
 * out-of-range input.
 */
#include "platform/sync/SyncStamp.h"

#include "platform/sync/SyncNames.h"

#include <QStringList>

QString HlcTime::toString() const {
    return QStringLiteral("%1:%2").arg(wall).arg(counter);
}

std::optional<HlcTime> HlcTime::fromString(const QString& text) {
    const int colon = text.indexOf(QLatin1Char(':'));
    // At most 15 and 5 digits, which hold maxWall and maxCounter and cannot overflow the
    // conversions below.
    if (colon <= 0 || colon > 15 || text.size() - colon - 1 > 5 || text.size() - colon - 1 < 1)
        return std::nullopt;
    for (int i = 0; i < text.size(); ++i)
        if (i != colon && !text[i].isDigit())
            return std::nullopt;
    HlcTime time{text.left(colon).toLongLong(), text.mid(colon + 1).toUInt()};
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString SyncStamp::toKey() const {
    // Zero padding makes text order match clock order: wall 42 and counter 7 give
    // "000000000000042.00007." and the device.
    return QStringLiteral("%1.%2.%3")
        .arg(time.wall, 15, 10, QLatin1Char('0'))
        .arg(time.counter, 5, 10, QLatin1Char('0'))
        .arg(device);
}

std::optional<SyncStamp> SyncStamp::fromKey(const QString& key) {
    // 58 characters, with the dots at 15 and 21 and the device from 22.
    if (key.size() != 15 + 1 + 5 + 1 + 36 || key[15] != QLatin1Char('.') || key[21] != QLatin1Char('.'))
        return std::nullopt;
    bool wallOk = false, counterOk = false;
    SyncStamp stamp{{key.left(15).toLongLong(&wallOk), key.mid(16, 5).toUInt(&counterOk)}, key.mid(22)};
    if (!wallOk || !counterOk || !stamp.time.isValid() || !SyncNames::isDeviceId(stamp.device))
        return std::nullopt;
    return stamp;
}
