/*
 * Keeps the application's palette in step with the desktop's light or dark preference. It
 * remembers the platform's palette, judges from its window colour whether that already meets the
 * preference, and installs a palette of its own where it does not. A changed preference and a
 * changed platform palette both end in follow(). Two flags hold this together: settingPalette_
 * marks the changes made here, and replacedPalette_ tells whether the platform's palette has to be
 * put back.
 */
#include "shell/controls/DesktopAppearance.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

// The platform's palette is captured before follow() can replace it. The application object must
// already exist, and the scheme must not be null and must outlive this object, because the event
// filter reads it later.
DesktopAppearance::DesktopAppearance(DesktopColorScheme* scheme, QObject* parent)
    : QObject(parent), scheme_(scheme), platformPalette_(QGuiApplication::palette()) {
    connect(scheme, &DesktopColorScheme::preferenceChanged, this, &DesktopAppearance::follow);
    QCoreApplication::instance()->installEventFilter(this);
    if (scheme->preference())
        follow(*scheme->preference());
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the first
    // test. Without the settingPalette_ test, a palette installed here would be stored as the
    // platform's.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        !settingPalette_) {
        platformPalette_ = QGuiApplication::palette();
        // The palette just read counts as the platform's own, so there is nothing to put back
        // until follow() replaces it again.
        replacedPalette_ = false;
        if (scheme_->preference())
            follow(*scheme_->preference());
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::setApplicationPalette(const QPalette& palette) {
    settingPalette_ = true;
    QApplication::setPalette(palette);
    settingPalette_ = false;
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
    // Judged from the remembered palette, not the application's current one, which may be the
    // replacement installed by an earlier call.
    const TrendsDefines::Appearance platform =
        TrendsDefines::appearanceForWindowColor(platformPalette_.color(QPalette::Active, QPalette::Window));
    const TrendsDefines::Appearance wanted = appearanceFor(preference, platform);
    // On a light platform, Dark differs from the platform and installs the dark palette; a later
    // NoPreference gives Light again, which matches, so the remembered palette is restored.
    if (wanted == platform) {
        if (replacedPalette_)
            setApplicationPalette(platformPalette_);
        replacedPalette_ = false;
        return;
    }
    setApplicationPalette(wanted == TrendsDefines::Appearance::Dark ? darkPalette() : lightPalette());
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
    // This has to follow the calls above: setColor() without a group sets the disabled group as
    // well and would overwrite these greys.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

QPalette DesktopAppearance::lightPalette() {
    return QApplication::style()->standardPalette();
}
