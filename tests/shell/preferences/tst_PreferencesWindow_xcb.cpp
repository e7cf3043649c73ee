// The preferences window on a real window system, where the window manager sizes windows: the window
// takes the height of the pane shown, shrinking as well as growing, and the sync pane's Advanced section
// grows and shrinks it as it unfolds and folds.

#include "PreferencesFixture.h"

#include "shell/preferences/iCloudController.h"

#include <QToolButton>
#include <QtTest>

using namespace shelltest;
using namespace prefstest;

namespace {
// The height the window's content asks for with the pane shown.
int wantedHeight(PreferencesWindow* window) {
    return window->sizeHint().height();
}

bool fitsItsPane(PreferencesWindow* window) {
    return QTest::qWaitFor([&] { return window->height() == wantedHeight(window); }, 3000);
}
} // namespace

class tst_PreferencesWindow_xcb : public QObject {
    Q_OBJECT

private slots:
    void theWindowFitsThePaneShown() {
        InstalledPanes panes;
        Profile profile;
        profile.launchAndGetStarted();
        PreferencesWindow* window = nullptr;
        auto* sync = openPane<iCloudController>(profile.window(), PreferencesWindow::kICloudPane, window);
        QVERIFY(sync);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(fitsItsPane(window));
        const int syncHeight = window->height();

        QTest::mouseClick(sync->advancedDisclosureButton(), Qt::LeftButton);
        QVERIFY(sync->advancedTogglePane()->isVisible());
        QVERIFY(fitsItsPane(window));
        const int unfolded = window->height();
        QCOMPARE(unfolded, syncHeight + iCloudController::kAdvancedHeight);
        screenshot(window, QStringLiteral("preferences-sync-advanced"));

        // A shorter pane: the window shrinks to it.
        QVERIFY(showPane(window, PreferencesWindow::kSecurityPane));
        QVERIFY(fitsItsPane(window));
        QVERIFY(window->height() < unfolded);
        screenshot(window, QStringLiteral("preferences-security"));

        // Back on the sync pane, still unfolded; folding it shrinks the window.
        QVERIFY(showPane(window, PreferencesWindow::kICloudPane));
        QVERIFY(fitsItsPane(window));
        QCOMPARE(window->height(), unfolded);
        QTest::mouseClick(sync->advancedDisclosureButton(), Qt::LeftButton);
        QVERIFY(fitsItsPane(window));
        QCOMPARE(window->height(), syncHeight);
    }
};

QTEST_MAIN(tst_PreferencesWindow_xcb)
#include "tst_PreferencesWindow_xcb.moc"
