/*
 * Turns hexadecimal colour text into a QColor and supplies the fixed text colours of cells.
 * colorWithHexColorString widens short text, scanHex reads it as a 32-bit number, and the low
 * three bytes become red, green and blue.
 */
#include "model/helpers/ColorExtensions.h"

#include <cstdint>

namespace {
// The -1 for any other character is what ends the digit loop in scanHex.
int hexValue(QChar c) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Like the platform's hexadecimal scan: a value that overflows 32 bits is the largest one.
uint32_t scanHex(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // The prefix is skipped only when a hexadecimal digit follows it. In "0xg" the scan reads the
    // zero and stops at the "x".
    if (i + 1 < text.size() && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) && i + 2 < text.size() &&
        hexValue(text.at(i + 2)) >= 0)
        i += 2;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexValue(text.at(i));
        if (digit < 0)
            break;
        // The value is at most 2^32 before this step, so the multiplication cannot overflow 64
        // bits.
        value = value * 16 + uint64_t(digit);
        if (value > UINT32_MAX)
            value = uint64_t(UINT32_MAX) + 1; // stays above the limit, however many digits follow
    }
    return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}
} // namespace

QColor colorWithHexColorString(const QString& hex, double opacity) {
    QString text = hex;
    if (text.size() == 3) {
        QString widened;
        for (const QChar c : text)
            widened += QString(2, c);
        text = widened;
    }
    const uint32_t value = text.isNull() ? 0 : scanHex(text);
    // "1AF" arrives as 0x11AAFF and gives 17, 170, 255. Bits above the low 24 are dropped, so
    // "FF112233" gives the same colour as "112233".
    QColor color(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    color.setAlphaF(float(opacity));
    return color;
}

QColor primaryCellTextColor_dl() {
    return QColor(Qt::black);
}

QColor secondaryCellTextColor_dl() {
    return colorWithHexColorString(QStringLiteral("9B9B9B"), 0.85);
}

QColor selectedPrimaryCellTextColor_dl() {
    return QColor(Qt::white);
}

QColor selectedSecondaryCellTextColor_dl() {
    QColor color(Qt::white);
    color.setAlphaF(0.5f);
    return color;
}
