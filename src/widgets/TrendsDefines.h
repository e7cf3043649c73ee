#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The application's named colours. Every name has a light and a dark value; which one a lookup answers
// follows the desktop: the appearance is dark when the application palette's window colour is dark, and it
// is read again on every lookup, so a widget that paints with these colours follows a theme change with
// its next repaint (widgets repaint on a palette change).
class TrendsDefines {
public:
    enum class Appearance { Light, Dark };

    // The named colour of the current appearance, or none for a name the palette does not have. The
    // reference text is accepted and never used: an unknown name has no colour, whatever it says.
    static std::optional<QColor> colorWithName(const QString& name, const QString& hex = QString());
    // The same for a given appearance; needs no application object.
    static std::optional<QColor> colorWithName(const QString& name, Appearance appearance);

    // Dark when the window colour's lightness is below the middle of the scale.
    static Appearance appearanceForWindowColor(const QColor& windowColor);
    // The appearance of the application palette now (light without an application object).
    static Appearance currentAppearance();

    static QColor blue();
    static QColor green();
    static QColor amountGreen();
    static QColor red();
    static QColor yellow();
    static QColor pink();
    static QColor teal();
    static QColor orange();
    static QColor purple();
    static QColor gray();

private:
    static QColor paletteColor(const char* name, const char* hex);
};
