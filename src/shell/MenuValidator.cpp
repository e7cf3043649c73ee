/*
 * Asks the command router for the state of each command and writes the answer onto its QAction:
 * enabled, title and check mark. A full check is reached in two ways. A menu about to show, a new
 * selection and a switched view call validateAll directly; focus, data and new-child events go
 * through scheduleValidation, which folds a burst into one queued pass. Toolbar items take their
 * own route, since their command is read from the item itself and their text is left alone.
 */
#include "shell/MenuValidator.h"

#include "platform/data/ChangeFeed.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/AppController.h"
#include "shell/CommandRouter.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"
#include "store/CoreDataController.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>

MenuValidator::MenuValidator(CommandRouter& router, MainWindow& window)
    : router_(router), toolbar_(window.toolbar()), placeholder_(window.placeholderView()) {
    // Before any menu shows, its items are checked (the menus of the bar and their submenus, wherever
    // they live as objects).
    std::function<void(const QList<QAction*>&)> follow = [&](const QList<QAction*>& items) {
        for (QAction* item : items)
            if (QMenu* menu = item->menu()) {
                // The check runs inside aboutToShow, before the menu is drawn. Only menus that
                // hang off the bar at this moment are connected; one added later has to be
                // connected by other means.
                connect(menu, &QMenu::aboutToShow, this, &MenuValidator::validateAll);
                follow(menu->actions());
            }
    };
    follow(window.menuBar()->actions());
    connect(window.sourceList(), &SourceList::selectionChangedTo, this, &MenuValidator::validateAll);
    connect(&window, &MainWindow::viewSwitched, this, &MenuValidator::validateAll);
    connect(qApp, &QApplication::focusChanged, this, &MenuValidator::scheduleValidation);
    // A toolbar item is checked as it comes in; a new screen in the right pane checks everything.
    window.toolbar()->installEventFilter(this);
    window.placeholderView()->installEventFilter(this);
    refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification, [this](const auto&) { scheduleValidation(); });
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, &MenuValidator::scheduleValidation);
    validateAll();
}

// The observer's callback captures this object, so its token is handed back before the object
// goes.
MenuValidator::~MenuValidator() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void MenuValidator::validate(QAction* action, const QString& command, bool isMenuItem) const {
    if (action == nullptr)
        return;
    const CommandState state = router_.validate(command, isMenuItem);
    action->setEnabled(state.enabled);
    // A title in the state wins. Without one, the router's own action returns to its default
    // title, so that wording set by an earlier state does not linger; other actions for the same
    // command keep the text they have.
    if (isMenuItem && !state.title.isEmpty())
        action->setText(state.title);
    else if (isMenuItem && action == router_.action(command) && !router_.defaultTitle(command).isEmpty())
        action->setText(router_.defaultTitle(command));
    // A state with no checked value leaves the check mark as it was.
    if (state.checked) {
        action->setCheckable(true);
        action->setChecked(*state.checked);
    }
}

void MenuValidator::validateCommand(const QString& command) const {
    validate(router_.action(command), command, true);
}

void MenuValidator::validateAll() {
    // Cleared before the pass, so that a request made while it runs queues another one instead of
    // being lost.
    scheduled_ = false;
    for (const auto& [action, command] : router_.menuItems())
        validate(action, command, true);
    validateToolbarItems();
}

void MenuValidator::validateToolbarItems() {
    auto* toolbar = qobject_cast<QToolBar*>(toolbar_.data());
    // The guarded pointer is null once the toolbar is destroyed, and a late pass then ends here.
    if (!toolbar)
        return;
    for (QAction* item : toolbar->actions()) {
        const QString command = MainToolbar::commandOf(item);
        if (!command.isEmpty())
            validate(item, command, false);
    }
}

void MenuValidator::scheduleValidation() {
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &MenuValidator::validateAll, Qt::QueuedConnection);
}

bool MenuValidator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == toolbar_ && event->type() == QEvent::ActionAdded) {
        QAction* item = static_cast<QActionEvent*>(event)->action();
        const QString command = MainToolbar::commandOf(item);
        if (!command.isEmpty())
            validate(item, command, false);
    } else if (watched == placeholder_ && event->type() == QEvent::ChildAdded) {
        // Qt sends ChildAdded while the child may still be under construction, so the check waits
        // for the event loop.
        scheduleValidation();
    }
    return QObject::eventFilter(watched, event);
}
