#pragma once

// Keys as a person types them on a real display: each goes where the window system delivers it, to an
// open popup (a completion list, a calendar) or else to the focused widget.

#include "support/Appearance.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace test {

inline QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

inline void typeKeys(const QString& text) {
    for (const QChar c : text)
        QTest::keyClicks(keyTarget(), QString(c));
}

inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(keyTarget(), key, modifiers);
}

// The window with the popups over it as the screen shows them, light and dark, into the folder named by
// TOVALINDER_SCREENSHOTS.
inline void screenshotOfScreen(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    const QPalette original = QApplication::palette();
    const auto grab = [&](const QString& suffix) {
        QTest::qWait(50);
        const QRect area = window->frameGeometry();
        window->screen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(QDir(folder).filePath(name + suffix));
    };
    grab(QStringLiteral("-light.png"));
    DesktopAppearance::applyDarkPalette();
    grab(QStringLiteral("-dark.png"));
    QApplication::setPalette(original);
}

} // namespace test
