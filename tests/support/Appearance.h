#pragma once

#include "shell/controls/TrendsDefines.h"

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

inline QPalette darkPalette() {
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
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6D, 0xB5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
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

inline void apply(TrendsDefines::Appearance appearance) {
    static const bool styled = (QApplication::setStyle(QStringLiteral("Fusion")), true);
    Q_UNUSED(styled)
    QApplication::setPalette(appearance == TrendsDefines::Appearance::Dark ? darkPalette() : lightPalette());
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
