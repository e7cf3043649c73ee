#include "shell/controls/DesktopAppearance.h"

#include <QApplication>
#include <QStyle>

DesktopAppearance::DesktopAppearance(DesktopColorScheme* scheme, QObject* parent)
    : QObject(parent), platformPalette_(QGuiApplication::palette()) {
    connect(scheme, &DesktopColorScheme::preferenceChanged, this, &DesktopAppearance::follow);
    if (scheme->preference())
        follow(*scheme->preference());
}

TrendsDefines::Appearance DesktopAppearance::appearanceFor(DesktopColorScheme::Preference preference,
                                                           TrendsDefines::Appearance platformAppearance) {
    switch (preference) {
    case DesktopColorScheme::Preference::Dark:
        return TrendsDefines::Appearance::Dark;
    case DesktopColorScheme::Preference::Light:
        return TrendsDefines::Appearance::Light;
    case DesktopColorScheme::Preference::NoPreference:
        break;
    }
    return platformAppearance;
}

void DesktopAppearance::follow(DesktopColorScheme::Preference preference) {
    const TrendsDefines::Appearance platform =
        TrendsDefines::appearanceForWindowColor(platformPalette_.color(QPalette::Active, QPalette::Window));
    const TrendsDefines::Appearance wanted = appearanceFor(preference, platform);
    if (wanted == platform) {
        if (replacedPalette_)
            QApplication::setPalette(platformPalette_);
        replacedPalette_ = false;
        return;
    }
    QApplication::setPalette(wanted == TrendsDefines::Appearance::Dark ? darkPalette() : lightPalette());
    replacedPalette_ = true;
}

QPalette DesktopAppearance::darkPalette() {
    QPalette palette;
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor disabledText(0x80, 0x80, 0x84);
    palette.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x30));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1F));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6D, 0xB5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6C, 0xA8, 0xF0));
    palette.setColor(QPalette::LinkVisited, QColor(0xA8, 0x8C, 0xE8));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9E));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3D));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
    palette.setColor(QPalette::Midlight, QColor(0x3F, 0x3F, 0x43));
    palette.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Dark, QColor(0x1A, 0x1A, 0x1B));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

QPalette DesktopAppearance::lightPalette() {
    return QApplication::style()->standardPalette();
}
