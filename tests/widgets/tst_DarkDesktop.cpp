// The application launched on a desktop set to dark, without a Qt platform theme (the palette Qt gives is
// light): the main window is dark from the start and follows the desktop back to light and to dark again.
// The desktop is a stand-in portal on a bus of the test's own.

#include "shell/ScreenFixture.h"
#include "support/Appearance.h"
#include "support/StandInPortal.h"
#include "widgets/TrendsDefines.h"

#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace shelltest;

namespace {
TrendsDefines::Appearance drawnAppearance(QWidget* widget) {
    return TrendsDefines::appearanceForWindowColor(widget->palette().color(QPalette::Window));
}

// Dark menus frame their unticked check boxes in a lighter shade than the window's; light ones use the
// window's own.
bool menuFramesIndicatorsLighter(QMainWindow* window) {
    const QMenu* menu = window->menuBar()->actions().first()->menu();
    return menu->palette().color(QPalette::Window) != window->palette().color(QPalette::Window);
}

void grab(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QApplication::processEvents();
    window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
} // namespace

class tst_DarkDesktop : public QObject {
    Q_OBJECT

private slots:
    void theWindowFollowsTheDesktopsColourScheme() {
        test::PrivateBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not installed (scripts/setup installs it)");
        test::StandInPortal portal(bus.connect(QStringLiteral("portal")), 1);
        QVERIFY(portal.isPublished());
        ScreenFixture f;
        f.profile.seams.setPalette(appearance::lightPalette());
        f.profile.seams.setDesktopBus(bus.connect(QStringLiteral("application")));
        f.profile.launchAndGetStarted();
        f.showWindow();
        QTRY_COMPARE(drawnAppearance(f.window()), TrendsDefines::Appearance::Dark);
        QCOMPARE(drawnAppearance(f.window()->sourceList()), TrendsDefines::Appearance::Dark);
        QCOMPARE(TrendsDefines::currentAppearance(), TrendsDefines::Appearance::Dark);
        QVERIFY(menuFramesIndicatorsLighter(f.window()));
        grab(f.window(), QStringLiteral("desktop-prefers-dark"));

        portal.announce(2);
        QTRY_COMPARE(drawnAppearance(f.window()), TrendsDefines::Appearance::Light);
        grab(f.window(), QStringLiteral("desktop-prefers-light"));
        portal.announce(1);
        QTRY_COMPARE(drawnAppearance(f.window()), TrendsDefines::Appearance::Dark);
        portal.announce(0);
        QTRY_COMPARE(drawnAppearance(f.window()), TrendsDefines::Appearance::Light);
    }
};

QTEST_MAIN(tst_DarkDesktop)
#include "tst_DarkDesktop.moc"
