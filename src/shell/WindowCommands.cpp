/*
 * Answers for the window's commands by name: validateCommand tells whether a name belongs here and
 * fills in its enabled and checked state, and performCommand carries it out on the window or the
 * application. The two are tied by the names in commands(), so a new command needs both an entry
 * in that list and a branch in performCommand. The object holds only references, so the
 * application controller and the window must outlive it.
 */
#include "shell/WindowCommands.h"

#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "widgets/Alerts.h"

#include <QCoreApplication>

WindowCommands::WindowCommands(AppController& app, MainWindow& window) : app_(app), window_(window) {}

const QStringList& WindowCommands::commands() {
    static const QStringList names{"close", "quit",       "undo",      "redo", "cut",
                                   "copy",  "paste",      "selectAll", "find", "showToolbar",
                                   "about", "fullScreen", "minimize",  "zoom"};
    return names;
}

bool WindowCommands::validateCommand(const QString& command, CommandState& state) {
    // A name outside the list returns before `state` is touched, so the caller's values stay as
    // they were.
    if (!commands().contains(command))
        return false;
    // The context may be null; Undo and Redo are then disabled.
    const ObjectContext* context = app_.managedObjectContext();
    if (command == QLatin1String("undo"))
        state.enabled = context && context->canUndo();
    else if (command == QLatin1String("redo"))
        state.enabled = context && context->canRedo();
    else
        state.enabled = true;
    // isHidden() tells whether the toolbar itself was hidden. isVisible() would also be false
    // while the main window is not shown, and the item would lose its check mark then.
    if (command == QLatin1String("showToolbar"))
        state.checked = !window_.toolbar()->isHidden();
    else if (command == QLatin1String("fullScreen"))
        state.checked = window_.isFullScreen();
    return true;
}

void WindowCommands::performCommand(const QString& command) {
    // A name with no branch here does nothing, and so does "zoom" when windowShouldZoom() refuses.
    // The four text commands are passed on under their own names. The toolbar's new visibility is
    // its present isHidden(), which makes the command a toggle.
    if (command == QLatin1String("close"))
        window_.close();
    else if (command == QLatin1String("quit"))
        app_.terminate();
    else if (command == QLatin1String("undo"))
        app_.undo();
    else if (command == QLatin1String("redo"))
        app_.redo();
    else if (command == QLatin1String("cut") || command == QLatin1String("copy") ||
             command == QLatin1String("paste") || command == QLatin1String("selectAll"))
        window_.sendToFocusedField(command.toLatin1().constData());
    else if (command == QLatin1String("find"))
        window_.focusSearchField();
    else if (command == QLatin1String("showToolbar"))
        window_.toolbar()->setVisible(window_.toolbar()->isHidden());
    else if (command == QLatin1String("fullScreen"))
        window_.toggleFullScreen();
    else if (command == QLatin1String("minimize"))
        window_.showMinimized();
    else if (command == QLatin1String("zoom") && app_.windowShouldZoom())
        window_.toggleZoom();
    else if (command == QLatin1String("about"))
        showAbout();
}

void WindowCommands::showAbout() {
    Alerts::run({QStringLiteral("Tovalinder"),
                 QStringLiteral("Version %1\nPersonal finance for one person, kept on your own computer.")
                     .arg(QCoreApplication::applicationVersion()),
                 {},
                 0,
                 false},
                &window_);
}
