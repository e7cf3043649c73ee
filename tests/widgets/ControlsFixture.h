#pragma once

#include "support/Appearance.h"
#include "support/SeamGuard.h"

#include <QPalette>
#include <QtTest>

#include <memory>

using Appearance = TrendsDefines::Appearance;
Q_DECLARE_METATYPE(Appearance)

// What the tests of the custom controls share: the seams of their own for each test function, the light
// and dark rows of a table, a white surface to read drawn colours against, and a panel of controls shown
// and written as a screenshot.
namespace controls_test {

// A test class of custom controls: each test function runs with every process-wide seam its own, put back
// when it ends. (A file that includes this header includes "moc_ControlsFixture.cpp" as well.)
class ControlsTest : public QObject {
    Q_OBJECT
protected:
    // What the class sets up for each test function, once the seams are its own.
    virtual void prepare() {}

private slots:
    void init() {
        guard_ = std::make_unique<test::SeamGuard>();
        prepare();
    }
    void cleanup() { guard_.reset(); }

private:
    std::unique_ptr<test::SeamGuard> guard_;
};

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
