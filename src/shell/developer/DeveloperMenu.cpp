/*
 * Builds the debug menu and hangs it in the main window's menu bar. Each action is tied to one
 * DeveloperCommands method through a member pointer, and the actions share one commands object,
 * which lives as long as their connections do.
 */
#include "shell/developer/DeveloperMenu.h"

#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/developer/DeveloperCommands.h"

#include <QMenu>
#include <QMenuBar>

namespace DeveloperMenu {

QMenu* addTo(AppController& app) {
    MainWindow* window = app.window();
    if (!window)
        return nullptr;
    // The window is the menu's parent and deletes it.
    auto* menu = new QMenu(QStringLiteral("&Debug"), window);
    menu->setObjectName(QStringLiteral("debugMenu"));
    // Each connection below holds its own copy of this pointer, so the object outlives this
    // function. It keeps a reference to the application controller, which must therefore outlive
    // the menu.
    auto commands = std::make_shared<DeveloperCommands>(app);
    auto add = [&](const char* name, const QString& title, void (DeveloperCommands::*command)()) {
        QAction* action = menu->addAction(title);
        action->setObjectName(QLatin1String(name));
        QObject::connect(action, &QAction::triggered, menu,
                         [commands, command] { ((*commands).*command)(); });
    };
    add("dumpDatabase", QStringLiteral("Dump Database"), &DeveloperCommands::dumpDatabase);
    add("dumpBudgetData", QStringLiteral("Dump Budget Data"), &DeveloperCommands::dumpBudgetData);
    add("validateAllTransactions", QStringLiteral("Validate All Transactions"),
        &DeveloperCommands::validateAllTransactions);
    menu->addSeparator();
    add("printDatabaseID", QStringLiteral("Show Database ID"), &DeveloperCommands::printDatabaseID);
    add("printSelectedAccount", QStringLiteral("Show Selected Account"),
        &DeveloperCommands::printSelectedAccount);
    menu->addSeparator();
    add("updateDateOnSampleData", QStringLiteral("Update Dates of Sample Data"),
        &DeveloperCommands::updateDateOnSampleData);
    add("generateFakeData", QStringLiteral("Generate Fake Data"), &DeveloperCommands::generateFakeData);
    menu->addSeparator();
    add("showNotice", QStringLiteral("Show Notice Window"), &DeveloperCommands::showNotice);
    add("debugAddFlow", QStringLiteral("Show Accounts Found"), &DeveloperCommands::debugAddFlow);
    // Inserts before the last entry: with File, Edit and Help, the menu lands between Edit and
    // Help. In an empty bar value(-1) gives null, and insertMenu then appends.
    window->menuBar()->insertMenu(window->menuBar()->actions().value(window->menuBar()->actions().size() - 1),
                                  menu);
    return menu;
}

} // namespace DeveloperMenu
