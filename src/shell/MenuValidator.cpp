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

MenuValidator::MenuValidator(CommandRouter& router, MainWindow& window)
    : router_(router), toolbar_(window.toolbar()), placeholder_(window.placeholderView()) {
    // Before any menu shows, its items are checked.
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, &MenuValidator::validateAll);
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

MenuValidator::~MenuValidator() {
    NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void MenuValidator::validate(QAction* action, const QString& command, bool isMenuItem) const {
    if (action == nullptr)
        return;
    const CommandState state = router_.validate(command, isMenuItem);
    action->setEnabled(state.enabled);
    if (isMenuItem && !state.title.isEmpty())
        action->setText(state.title);
}

void MenuValidator::validateAll() {
    scheduled_ = false;
    for (const auto& [action, command] : router_.menuItems())
        validate(action, command, true);
    auto* toolbar = qobject_cast<QToolBar*>(toolbar_.data());
    if (!toolbar)
        return;
    for (QAction* item : toolbar->actions()) {
        const QString command = CommandRouter::commandForToolbarItem(item->objectName());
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
        const QString command = CommandRouter::commandForToolbarItem(item->objectName());
        if (!command.isEmpty())
            validate(item, command, false);
    } else if (watched == placeholder_ && event->type() == QEvent::ChildAdded) {
        scheduleValidation();
    }
    return QObject::eventFilter(watched, event);
}
