#pragma once

#include "shell/CommandResponder.h"

#include <QStringList>

class AppController;
class MainWindow;

// The main window's own link of the command chain, asked after the screen shown and before the
// application: closing the window and quitting, undo and redo of the central store, the text commands of
// the focused field, Find, the toolbar shown, the window's size and About. Its commands are named after
// the window's menu items (MainWindow::menuAction). Undo and Redo are enabled while there is something to
// take back or do again; the toolbar and full-screen items are checked as the window shows them; the
// others are always enabled, also while the first-run window is up.
class WindowCommands : public CommandResponder {
public:
    WindowCommands(AppController& app, MainWindow& window);

    static const QStringList& commands();

    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;

private:
    void showAbout();

    AppController& app_;
    MainWindow& window_;
};
