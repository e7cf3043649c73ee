#pragma once

// The preferences window reached as a person reaches it: the main window's Preferences item (Ctrl+,),
// then a pane's button; the shell's panes are registered for the test and gone after it.

#include "shell/ShellFixture.h"

#include "shell/preferences/PreferencesWindow.h"
#include "shell/preferences/ShellPreferences.h"

#include <QAbstractButton>
#include <QToolBar>

namespace prefstest {

// The shell's panes while it lives.
struct InstalledPanes {
    InstalledPanes() { ShellPreferences::install(); }
    ~InstalledPanes() {
        PreferencesWindow::resetShared();
        for (const QString& identifier : PreferencesWindow::paneOrder())
            PreferencesWindow::unregisterPane(identifier);
    }
};

inline PreferencesWindow* shownPreferences() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PreferencesWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Ctrl+, on the main window, once the menu item is enabled.
inline PreferencesWindow* openPreferences(MainWindow* window) {
    QAction* item = window->menuAction(QStringLiteral("preferences"));
    if (!QTest::qWaitFor([&] { return item->isEnabled(); }))
        return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    (void)QTest::qWaitFor([] { return shownPreferences() != nullptr; });
    return shownPreferences();
}

// Whether the window shows that pane (only the pane shown is visible in it).
inline bool paneShown(PreferencesWindow* window, const QString& identifier) {
    PreferencePane* pane = window->pane(identifier);
    return pane && pane->view()->isVisible();
}

// Clicks the pane's button in the window's row of panes.
inline bool showPane(PreferencesWindow* window, const QString& identifier) {
    auto* buttons = window->findChild<QToolBar*>();
    for (QAction* action : buttons->actions())
        if (action->objectName() == identifier)
            if (auto* button = qobject_cast<QAbstractButton*>(buttons->widgetForAction(action))) {
                QTest::mouseClick(button, Qt::LeftButton);
                return paneShown(window, identifier);
            }
    return false;
}

template <typename Pane> Pane* paneOf(PreferencesWindow* window, const QString& identifier) {
    return dynamic_cast<Pane*>(window->pane(identifier));
}

// The preferences opened from the main window on the pane; null when either could not be reached.
template <typename Pane>
Pane* openPane(MainWindow* mainWindow, const QString& identifier, PreferencesWindow*& window) {
    window = openPreferences(mainWindow);
    if (!window || !showPane(window, identifier))
        return nullptr;
    return paneOf<Pane>(window, identifier);
}

} // namespace prefstest
