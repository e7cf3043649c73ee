#pragma once

#include <QColor>
#include <QString>

// Colours written in code: six (or three) hexadecimal digits without "#", read as the platform's scanner
// reads a hexadecimal number: leading white space skipped, an optional "0x", then digits up to the first
// other character. Text that yields no number, and an absent text, give black; three characters are
// widened by doubling each ("1AF" is "11AAFF"). The opacity becomes the alpha in every case.
QColor colorWithHexColorString(const QString& hex, double opacity = 1.0);

QColor primaryCellTextColor_dl();
QColor secondaryCellTextColor_dl();
QColor selectedPrimaryCellTextColor_dl();
QColor selectedSecondaryCellTextColor_dl();
