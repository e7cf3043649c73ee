#pragma once

#include "support/Appearance.h"

#include <QPalette>
#include <QtTest>

using Appearance = TrendsDefines::Appearance;
Q_DECLARE_METATYPE(Appearance)

// What the tests of the custom controls share: the light and dark rows of a table, a white surface to
// read drawn colours against, and a panel of controls shown and written as a screenshot.
namespace controls_test {

inline void addAppearanceRows() {
    QTest::addColumn<Appearance>("mode");
    QTest::newRow("light") << Appearance::Light;
    QTest::newRow("dark") << Appearance::Dark;
}

inline void paintWhite(QWidget& backdrop) {
    backdrop.setAutoFillBackground(true);
    QPalette white = backdrop.palette();
    white.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(white);
}

inline bool showAndWriteScreenshot(QWidget& panel, const QSize& size, const QString& name, Appearance mode) {
    panel.resize(size);
    panel.show();
    if (!QTest::qWaitForWindowExposed(&panel))
        return false;
    appearance::writeScreenshot(&panel, name, mode);
    return true;
}

} // namespace controls_test
