/*
 * Reduces the version text the system reports to "major.minor".
 */
#include "shell/cloud/Shared.h"

#include <QRegularExpression>
#include <QSysInfo>

QString Shared::systemVersion() {
    const QString product = QSysInfo::productVersion();
    // Rolling releases report no number; the kernel's version stands in for theirs.
    return majorMinor(
        product.contains(QRegularExpression(QStringLiteral("\\d"))) ? product : QSysInfo::kernelVersion());
}

QString Shared::majorMinor(const QString& versionText) {
    // Takes the first run of digits wherever it stands: "6.8.0-45" gives "6.8", and "12" gives
    // "12.0". Going through integers drops leading zeros, so "24.04" becomes "24.4".
    static const QRegularExpression pattern(QStringLiteral("(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = pattern.match(versionText);
    if (!match.hasMatch())
        return QStringLiteral("0.0");
    const int major = match.captured(1).toInt();
    const int minor = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}
