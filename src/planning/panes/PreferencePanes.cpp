/*
 * Registers a factory for each of two panes under the window's own keys; install() builds no pane
 * itself, since one comes into being only when its factory is called.
 */
#include "planning/panes/PreferencePanes.h"

#include "planning/panes/CategoriesPane.h"
#include "planning/panes/CurrenciesPane.h"
#include "shell/preferences/PreferencesWindow.h"

namespace PreferencePanes {

void install() {
    PreferencesWindow::registerPane(PreferencesWindow::kCategoriesPane,
                                    [] { return std::make_unique<CategoriesPane>(); });
    PreferencesWindow::registerPane(PreferencesWindow::kCurrenciesPane,
                                    [] { return std::make_unique<CurrenciesPane>(); });
}

} // namespace PreferencePanes
