#pragma once

#include "widgets/DesktopAppearance.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

// Light and dark desktop palettes for screen tests and their screenshots. Fusion draws the same on
// every machine and honours the palette. The seam guard gives the palette back when it ends.
namespace appearance {

inline QPalette lightPalette() {
    static const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// The application's own dark palette, the one it takes when the desktop prefers dark.
inline QPalette darkPalette() {
    return DesktopAppearance::darkPalette();
}

inline void apply(TrendsDefines::Appearance appearance) {
    static const bool styled = (QApplication::setStyle(QStringLiteral("Fusion")), true);
    Q_UNUSED(styled)
    if (appearance == TrendsDefines::Appearance::Dark)
        DesktopAppearance::applyDarkPalette();
    else
        QApplication::setPalette(lightPalette());
}

inline QString name(TrendsDefines::Appearance appearance) {
    return appearance == TrendsDefines::Appearance::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Writes the widget as "<name>-<appearance>.png" into TOVALINDER_SCREENSHOTS when that is set.
inline void writeScreenshot(QWidget* widget, const QString& baseName, TrendsDefines::Appearance appearance) {
    const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(
        QDir(folder).filePath(baseName + QLatin1Char('-') + name(appearance) + QStringLiteral(".png")));
}

} // namespace appearance
