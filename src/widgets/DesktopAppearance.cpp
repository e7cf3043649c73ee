/*
 * Switches the application's palette to match the desktop's colour-scheme preference. Changes of
 * preference reach follow, which compares the wanted appearance with that of the remembered
 * platform palette and then installs a replacement, restores the platform's or leaves things
 * alone. An event filter on the application watches for palettes set from elsewhere, which become
 * the new platform palette, and for combo box pop-ups being shown. settingPalette_ tells this
 * object's own palette changes from foreign ones, and replacedPalette_ records whether a
 * replacement is in force.
 */
#include "widgets/DesktopAppearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QStyle>

DesktopAppearance::DesktopAppearance(DesktopColorScheme* scheme, QObject* parent)
    : QObject(parent), scheme_(scheme), platformPalette_(QGuiApplication::palette()) {
    connect(scheme, &DesktopColorScheme::preferenceChanged, this, &DesktopAppearance::follow);
    // A filter on the application object sees the events of every object in its thread, so
    // eventFilter checks the event type first.
    QCoreApplication::instance()->installEventFilter(this);
    // A preference read before the connection was made sends no further signal, so it is applied
    // here.
    if (scheme->preference())
        follow(*scheme->preference());
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* shown = static_cast<QWidget*>(watched);
        // The pop-up is a window of its own whose parent is the combo box; other windows fail the
        // cast and are left alone.
        if (shown->isWindow())
            if (auto* combo = qobject_cast<QComboBox*>(shown->parentWidget()))
                fillPopupItemsLikeTheirComboBox(combo);
    }
    // Setting a palette here raises this same event during the call. Without the flag, the
    // replacement would be recorded as the platform's palette and could no longer be undone.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange &&
        !settingPalette_) {
        platformPalette_ = QGuiApplication::palette();
        // The new palette has displaced any replacement, so follow decides afresh, with nothing to
        // restore.
        replacedPalette_ = false;
        if (scheme_->preference())
            follow(*scheme_->preference());
    }
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::fillPopupItemsLikeTheirComboBox(QComboBox* combo) {
    QAbstractItemView* list = combo->view();
    QPalette palette = list->palette();
    // Each colour group is copied on its own, so a disabled combo box keeps its own shade; the
    // list's other roles stay as they are.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, combo->palette().brush(group, QPalette::Window));
    list->setPalette(palette);
}

void DesktopAppearance::setApplicationPalette(TrendsDefines::Appearance appearance) {
    // The flag has to span the whole switch, since the dark appearance sets four palettes in a
    // row.
    settingPalette_ = true;
    if (appearance == TrendsDefines::Appearance::Dark)
        applyDarkPalette();
    else
        QApplication::setPalette(lightPalette());
    settingPalette_ = false;
}

void DesktopAppearance::restorePlatformPalette() {
    settingPalette_ = true;
    QApplication::setPalette(platformPalette_);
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
    // Judged by the remembered palette, not the current one, which may be the replacement. On a
    // light platform, Dark installs the dark palette; a later Light equals the platform again and
    // brings its palette back.
    const TrendsDefines::Appearance platform =
        TrendsDefines::appearanceForWindowColor(platformPalette_.color(QPalette::Active, QPalette::Window));
    const TrendsDefines::Appearance wanted = appearanceFor(preference, platform);
    if (wanted == platform) {
        // With no replacement in force, the application's palette is not touched at all.
        if (replacedPalette_)
            restorePlatformPalette();
        replacedPalette_ = false;
        return;
    }
    setApplicationPalette(wanted);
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
    // setColor without a group writes all three groups, so the disabled shades must come after the
    // general ones or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void DesktopAppearance::applyDarkPalette() {
    // The general palette goes first, because setting it drops those set for single classes; in
    // the reverse order the three variants below would be lost.
    QApplication::setPalette(darkPalette());
    // Fusion frames a check box or radio indicator in a shade of Window and fills it, and the menu behind
    // it, with Base; with the dark Window that frame is as dark as what surrounds it and an unticked box
    // disappears. These widgets use Window for nothing else but a menu's rim, so a light Window there
    // gives the frame 3:1 against the window and the menu background. A radio button's thin round
    // frame, softened by antialiasing, needs a lighter shade than a square box.
    const auto withFrameShade = [](const QColor& window) {
        QPalette palette = darkPalette();
        palette.setColor(QPalette::Window, window);
        return palette;
    };
    const QPalette boxes = withFrameShade(QColor(0x9A, 0x9A, 0x9E));
    QApplication::setPalette(boxes, "QMenu");
    QApplication::setPalette(boxes, "QCheckBox");
    QApplication::setPalette(withFrameShade(QColor(0xC0, 0xC0, 0xC4)), "QRadioButton");
}

QPalette DesktopAppearance::lightPalette() {
    // Taken from the style and not from the platform's palette, which is itself dark when follow
    // needs a light replacement.
    return QApplication::style()->standardPalette();
}
