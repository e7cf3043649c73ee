/*
 * Enters the makers of three panes in the preferences window's table. No pane is built here: a
 * maker runs when a preferences window first opens, so install has to be called before that for
 * its panes to appear.
 */
#include "shell/preferences/ShellPreferences.h"

#include "shell/preferences/AdvancedController.h"
#include "shell/preferences/PreferencesWindow.h"
#include "shell/preferences/SecurityController.h"
#include "shell/preferences/iCloudController.h"

namespace ShellPreferences {

void install() {
    PreferencesWindow::registerPane(PreferencesWindow::kICloudPane,
                                    [] { return std::make_unique<iCloudController>(); });
    PreferencesWindow::registerPane(PreferencesWindow::kSecurityPane,
                                    [] { return std::make_unique<SecurityController>(); });
    PreferencesWindow::registerPane(PreferencesWindow::kAdvancedPane,
                                    [] { return std::make_unique<AdvancedController>(); });
}

} // namespace ShellPreferences
