#pragma once

#include "shell/CommandResponder.h"
#include "shell/MenuCommands.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class AppController;
class MainWindow;
class MenuValidator;
class QAction;
class QMenu;
class WindowCommands;
struct SidebarNode;

// The menu commands of the main window and the one way every command travels. Each command has one
// action (its menu item, with the standard keys where the desktop has them; in no menu for a command only
// a toolbar item gives); the toolbar's items and the sidebar's context menu give the same commands. A
// command goes to the first link of the chain that takes it: the focused widget and its ancestors, then
// the screen shown, then the window (WindowCommands), then the application (MenuCommands); while the
// first-run window is up, only the window and the application. The validator (MenuValidator) enables and
// retitles every action from the same chain.
class CommandRouter : public QObject {
    Q_OBJECT
public:
    CommandRouter(AppController& app, MainWindow& window);
    ~CommandRouter() override;

    // The router of the main window (a child of it), or none.
    static CommandRouter* of(const QWidget* window);

    // The menu item of the command; the window's own items are named as MainWindow::menuAction names them,
    // but "showPreferencePanel", the window's Preferences item.
    QAction* action(const QString& command) const;
    // The title the command's menu item has when no link retitles it.
    QString defaultTitle(const QString& command) const;
    // Every action with its command.
    QList<QPair<QAction*, QString>> menuItems() const;
    // The context menu of a sidebar row: "Edit Account..." and "Delete Account...", or the budget's two.
    QList<QAction*> contextActions(const SidebarNode& node) const;
    // An item of a context menu with its own title that gives the command: enabled as the chain answers
    // now, performed through the chain. A context menu opened over a link of its own (a list) names it as
    // the first link, asked before the focused widget.
    QAction* contextItem(const QString& title, const QString& command, QObject* parent,
                         CommandResponder* first = nullptr) const;

    // Whether the command is enabled now, as the chain answers (disabled when no link takes it).
    CommandState validate(const QString& command, bool isMenuItem = true,
                          CommandResponder* first = nullptr) const;
    void perform(const QString& command, CommandResponder* first = nullptr);

    MenuValidator& validator() const { return *validator_; }

private:
    void buildMenus();
    QAction* makeAction(QMenu* menu, const QString& command, const QString& title,
                        const QList<QKeySequence>& keys = {});
    CommandResponder* responderFor(const QString& command, CommandState& state,
                                   CommandResponder* first = nullptr) const;

    AppController& app_;
    MainWindow& window_;
    std::unique_ptr<MenuCommands> commands_;
    std::unique_ptr<WindowCommands> windowCommands_;
    std::unique_ptr<MenuValidator> validator_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QString> defaultTitles_;
    QStringList order_;
};
