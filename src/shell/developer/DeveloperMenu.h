#pragma once

class AppController;
class QMenu;

// The debug menu of the main window, added at start-up only in builds made with the developer switch.
namespace DeveloperMenu {
// Adds the menu to the main window's menu bar; answers it (null without a main window).
QMenu* addTo(AppController& app);
} // namespace DeveloperMenu
