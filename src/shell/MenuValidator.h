#pragma once

#include <QObject>
#include <QPointer>

class CommandRouter;
class MainToolbar;
class MainWindow;
class QAction;

// Enables, disables and retitles every action of the main window's commands (menu items, the sidebar's
// context menu, the toolbar's items) from the command chain. It checks them all again whenever the
// sidebar's selection, the screen, the data or the keyboard focus changes, before any menu shows, and as
// each toolbar item comes in.
class MenuValidator : public QObject {
    Q_OBJECT
public:
    MenuValidator(CommandRouter& router, MainWindow& window);
    ~MenuValidator() override;

    void validateAll();
    // The command's action alone, now.
    void validateCommand(const QString& command) const;
    // The toolbar's items alone, now (a screen whose selection enables an item asks at once).
    void validateToolbarItems();
    void validate(QAction* action, const QString& command, bool isMenuItem) const;
    // Once the events in hand are done (several changes in a row check once).
    void scheduleValidation();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandRouter& router_;
    // Kept apart from the window, whose events still come while it is taken down.
    QPointer<QObject> toolbar_;
    QPointer<QObject> placeholder_;
    bool scheduled_ = false;
    unsigned long long refreshObserver_ = 0;
};
