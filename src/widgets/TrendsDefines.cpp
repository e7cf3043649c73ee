/*
 * Looks up named colours in a fixed table that holds a light and a dark value for each name. A
 * lookup that is given no appearance first derives one from the application palette, then goes
 * through the same table scan as a lookup that names its appearance. The accessors at the end go
 * through paletteColor, which relies on their names being in the table. No result is cached, so a
 * colour kept by a caller stays as it was when the theme changes.
 */
#include "widgets/TrendsDefines.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace {
// Both values are written as 0xAARRGGBB, so an opaque colour needs the leading FF.
struct NamedColor {
    const char* name;
    QRgb light;
    QRgb dark;
};

// The dark values are a little lighter than the light ones where a colour carries meaning (amounts,
// series), so that they keep their contrast on a dark background; surfaces and lines take dark greys.
// Values with an alpha channel are drawn over what lies below them.
constexpr std::array<NamedColor, 23> namedColors{{
    {"ColorPaletteBlue", 0xFF55B0E4, 0xFF62B9EA},
    {"ColorPaletteGreen", 0xFF62C749, 0xFF6DD055},
    {"ColorDepositAmountGreen", 0xFF469E45, 0xFF5FC25E},
    {"ColorPaletteRed", 0xFFEC7663, 0xFFF08472},
    {"ColorPaletteYellow", 0xFFFCD219, 0xFFFCD83F},
    {"ColorPalettePink", 0xFFE67BAB, 0xFFEC89B6},
    {"ColorPaletteTeal", 0xFF2BC89A, 0xFF3BD3A6},
    {"ColorPaletteOrange", 0xFFEC992A, 0xFFF0A540},
    {"ColorPalettePurple", 0xFFB58FF2, 0xFFBF9EF5},
    {"ColorPaletteGray", 0xFF9B9B9B, 0xFF8F8F94},
    {"ColorStatusBar", 0xFFF4F4F4, 0xFF2A2A2C},
    {"ColorStatusBarBorder", 0xFFD3D3D3, 0xFF151516},
    {"ColorGridLine", 0xFFE5E5E5, 0xFF3A3A3D},
    {"ColorEditViewBackground", 0xFFF6F6F6, 0xFF2C2C2E},
    {"ColorEditViewBorder", 0xFFD6D6D6, 0xFF1A1A1B},
    {"ColorScheduledSectionBackground", 0xFFF1F1F2, 0xFF323235},
    {"ColorTrendDivider", 0xFFE3E3E3, 0xFF46464A},
    {"ColorTrendDot", 0xFFFFFFFF, 0xFF1E1E1F},
    {"ColorTrendYLabelBackground", 0xE6F2F2F2, 0xE63A3A3D},
    {"ColorBudgetBackground", 0xFFFFFFFF, 0xFF1E1E1F},
    {"ColorBudgetHighlight", 0xFFE3EEFB, 0xFF2D3D52},
    {"ColorUpsellWindow", 0xFFFFFFFF, 0xFF262628},
    {"ColorUpsellSubscribeButtonBorder", 0xFFCFCFCF, 0xFF4C4C50},
}};
} // namespace

std::optional<QColor> TrendsDefines::colorWithName(const QString& name, const QString& hex) {
    Q_UNUSED(hex)
    return colorWithName(name, currentAppearance());
}

std::optional<QColor> TrendsDefines::colorWithName(const QString& name, Appearance appearance) {
    for (const NamedColor& entry : namedColors) {
        // The comparison is exact and case-sensitive, and the first matching entry wins.
        if (name == QLatin1String(entry.name))
            return QColor::fromRgba(appearance == Appearance::Dark ? entry.dark : entry.light);
    }
    return std::nullopt;
}

// Lightness runs from 0 to 255 and is the mean of the largest and smallest RGB components. A
// window of #1E1E1F gives about 30 and is dark, #F4F4F4 gives 244 and is light, and exactly 128
// counts as light.
TrendsDefines::Appearance TrendsDefines::appearanceForWindowColor(const QColor& windowColor) {
    return windowColor.lightness() < 128 ? Appearance::Dark : Appearance::Light;
}

TrendsDefines::Appearance TrendsDefines::currentAppearance() {
    // Without this check the palette would be asked for before a GUI application exists.
    if (!qGuiApp)
        return Appearance::Light;
    return appearanceForWindowColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Window));
}

// The optional is dereferenced without a check, so a name passed here must match a table entry
// exactly; rename both together.
QColor TrendsDefines::paletteColor(const char* name, const char* hex) {
    // The palette's own names are always present.
    return *colorWithName(QString::fromLatin1(name), QString::fromLatin1(hex));
}

QColor TrendsDefines::blue() {
    return paletteColor("ColorPaletteBlue", "55B0E4");
}
QColor TrendsDefines::green() {
    return paletteColor("ColorPaletteGreen", "62C749");
}
QColor TrendsDefines::amountGreen() {
    return paletteColor("ColorDepositAmountGreen", "469E45");
}
QColor TrendsDefines::red() {
    return paletteColor("ColorPaletteRed", "EC7663");
}
QColor TrendsDefines::yellow() {
    return paletteColor("ColorPaletteYellow", "FCD219");
}
QColor TrendsDefines::pink() {
    return paletteColor("ColorPalettePink", "E67BAB");
}
QColor TrendsDefines::teal() {
    return paletteColor("ColorPaletteTeal", "2BC89A");
}
QColor TrendsDefines::orange() {
    return paletteColor("ColorPaletteOrange", "EC992A");
}
QColor TrendsDefines::purple() {
    return paletteColor("ColorPalettePurple", "B58FF2");
}
QColor TrendsDefines::gray() {
    return paletteColor("ColorPaletteGray", "9B9B9B");
}
