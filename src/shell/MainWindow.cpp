/*
 * Builds the main window and keeps its layout in step: a splitter with the sidebar and the screen
 * pane, the toolbar above and the menu bar. Screens enter through switchView, which parks the
 * former one under the hidden stash_ widget. The sidebar's width comes from a stored drag or from
 * the rows in fitSidebar; the splitter applies it, and the event filter passes the result on to
 * the toolbar. Menu actions get no behaviour here and are kept by name in actions_. The
 * constructor ends by restoring the window state, which needs the source list and the toolbar
 * already made.
 */
#include "shell/MainWindow.h"

#include "ui_Application.h"

#include "platform/foundation/UserDefaults.h"
#include "shell/EmptyView.h"
#include "shell/MainToolbar.h"
#include "shell/TextSelectionKeeper.h"
#include "shell/sidebar/SourceList.h"
#include "widgets/FlatButton.h"
#include "widgets/NamedImages.h"
#include "widgets/StatusBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <utility>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::Application>()) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Tovalinder"));
    setUnifiedTitleAndToolBarOnMac(true);
    auto* content = new QWidget(this);
    ui_->setupUi(content);
    setCentralWidget(content);

    stash_ = new QWidget(this);
    stash_->hide();

    sourceList_ = new SourceList(ui_->sidebarView);
    ui_->sidebarLayout->addWidget(sourceList_, 1);
    sidebarAddButton_ = new FlatButton(ui_->sidebarView);
    sidebarAddButton_->setObjectName(QStringLiteral("sidebarAddButton"));
    sidebarAddButton_->setIcon(NamedImages::templateIcon(QStringLiteral("ButtonNewTransaction")));
    sidebarAddButton_->setToolTip(QStringLiteral("Add an account or a budget"));
    sidebarAddButton_->setAccessibleName(QStringLiteral("Add"));
    sidebarAddButton_->setIconSize(QSize(16, 16));
    // As high as the screens' status bars, so that the lines along their tops meet.
    sidebarAddButton_->setFixedHeight(StatusBar::barHeight);
    ui_->sidebarLayout->addWidget(sidebarAddButton_);
    addMenu_ = new QMenu(this);
    addMenu_->setObjectName(QStringLiteral("addMenu"));
    connect(sidebarAddButton_, &QPushButton::clicked, this, &MainWindow::sidebarAddButtonClicked);

    ui_->splitView->setStretchFactor(0, 0);
    ui_->splitView->setStretchFactor(1, 1);
    ui_->splitView->setSizes({kDefaultSidebarWidth, 1100 - kDefaultSidebarWidth});
    // Only a drag of the divider moves it this way; the width fitted to the rows never counts as chosen.
    connect(ui_->splitView, &QSplitter::splitterMoved, this,
            [this] { UserDefaults::standard().setObject(sidebarWidth(), kChosenSidebarWidthKey); });
    // Many signals in one turn of the event loop lead to a single fit: the first sets the flag and
    // queues the timer, the rest find the flag set. The timer clears the flag itself, and does
    // nothing if setVisible has already cleared it and fitted the sidebar.
    connect(sourceList_, &SourceList::contentWidthMayHaveChanged, this, [this] {
        if (!sidebarFitPending_) {
            sidebarFitPending_ = true;
            QTimer::singleShot(0, this, [this] {
                if (std::exchange(sidebarFitPending_, false))
                    fitSidebar();
            });
        }
    });

    // Made before the event filter below is installed, since a resize of the sidebar reaches
    // updateLeftSpace, which uses toolbar_ without a null check.
    toolbar_ = new MainToolbar(this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    // The toolbar's first item follows the sidebar's width, however it changes.
    ui_->sidebarView->installEventFilter(this);

    buildMenus();
    resize(1100, 700);
    restoreWindowState();
    updateLeftSpace();
}

// Defined here, where ui_Application.h is included: the unique_ptr can delete Ui::Application only
// where the type is complete.
MainWindow::~MainWindow() = default;

namespace {
// The desktop's keys for a standard command; where a platform names none, the usual Linux keys.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& linuxKeys) {
    // The platform's own keys stay first, so QAction treats the first of them as the primary
    // shortcut. The Linux key is added whenever it is not among them, even if the platform names
    // others; an empty one, as for the preferences, adds nothing.
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (!linuxKeys.isEmpty() && !keys.contains(linuxKeys))
        keys.append(linuxKeys);
    return keys;
}
} // namespace

// The menu owns the action; actions_ only points to it. Names must be unique, as a second action
// of the same name would replace the first in menuAction's lookup.
QAction* MainWindow::addMenuAction(QMenu* menu, const QString& name, const QString& title,
                                   const QList<QKeySequence>& keys) {
    QAction* action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcuts(keys);
    actions_.insert(name, action);
    return action;
}

void MainWindow::buildMenus() {
    // The items only: the window's CommandRouter gives each its command and its state.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addMenuAction(file, "close", "&Close Window", standardKeys(QKeySequence::Close, Qt::CTRL | Qt::Key_W));
    file->addSeparator();
    addMenuAction(file, "quit", "&Quit Tovalinder", standardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q))
        ->setMenuRole(QAction::QuitRole);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    addMenuAction(edit, "undo", "&Undo", standardKeys(QKeySequence::Undo, Qt::CTRL | Qt::Key_Z));
    addMenuAction(edit, "redo", "&Redo", standardKeys(QKeySequence::Redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    // Text commands go to the focused field; the fields also answer their keys themselves. A field keeps
    // its selection while the menu is opened from the keyboard.
    selectionKeeper_ = new TextSelectionKeeper(this);
    addMenuAction(edit, "cut", "Cu&t", standardKeys(QKeySequence::Cut, Qt::CTRL | Qt::Key_X));
    addMenuAction(edit, "copy", "&Copy", standardKeys(QKeySequence::Copy, Qt::CTRL | Qt::Key_C));
    addMenuAction(edit, "paste", "&Paste", standardKeys(QKeySequence::Paste, Qt::CTRL | Qt::Key_V));
    addMenuAction(edit, "selectAll", "Select &All",
                  standardKeys(QKeySequence::SelectAll, Qt::CTRL | Qt::Key_A));
    edit->addSeparator();
    addMenuAction(edit, "find", "&Find", standardKeys(QKeySequence::Find, Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    QAction* preferences =
        addMenuAction(edit, "preferences", "Pr&eferences…", standardKeys(QKeySequence::Preferences, {}));
    preferences->setMenuRole(QAction::PreferencesRole);
    preferences->setEnabled(false); // the preferences window comes with its own work

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addMenuAction(view, "showToolbar", "Show &Toolbar")->setCheckable(true);
    addMenuAction(view, "fullScreen", "&Full Screen", standardKeys(QKeySequence::FullScreen, Qt::Key_F11))
        ->setCheckable(true);

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    addMenuAction(window, "minimize", "&Minimize", {QKeySequence(Qt::CTRL | Qt::Key_M)});
    addMenuAction(window, "zoom", "&Zoom");

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addMenuAction(help, "about", "&About Tovalinder")->setMenuRole(QAction::AboutRole);
}

// Takes the bare name of a slot without arguments, such as "cut", and looks for "cut()" in the
// widget's meta-object, inherited methods included. buildMenus must have run, because it makes
// selectionKeeper_. The field remembered from before the menu bar took the keyboard goes first,
// since the focus may by then rest on the menu.
void MainWindow::sendToFocusedField(const char* slot) {
    QWidget* focus = selectionKeeper_->fieldUnderMenuBar();
    if (!focus)
        focus = QApplication::focusWidget();
    // The focus can rest on a widget without text to cut or paste (a list, a button, a menu still open):
    // the command then has nothing to act on.
    if (focus && focus->metaObject()->indexOfMethod(QByteArray(slot).append("()").constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

void MainWindow::focusSearchField() {
    // The search field outlives its place in the toolbar, so its pointer does not tell whether it
    // is shown; the presence of its item does.
    if (toolbar_->item(MainToolbar::kSearch)) {
        toolbar_->searchField()->setFocus(Qt::ShortcutFocusReason);
        toolbar_->searchField()->selectAll();
    }
}

void MainWindow::toggleFullScreen() {
    // showNormal also drops the maximized state, so a window maximized before full screen comes
    // back at its normal size. The menu's tick follows in changeEvent.
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void MainWindow::toggleZoom() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

QAction* MainWindow::menuAction(const QString& name) const {
    return actions_.value(name);
}

// A null view or the one already shown changes nothing and emits nothing. current_ is a QPointer,
// so a former screen deleted elsewhere reads as null and is not parked.
void MainWindow::switchView(QWidget* view) {
    if (!view || view == current_)
        return;
    QLayout* pane = ui_->placeholderLayout;
    if (current_) {
        pane->removeWidget(current_);
        current_->hide();
        current_->setParent(stash_);
    }
    // Reparenting hides a widget, hence the explicit show below. current_ is set before the
    // signal, so that listeners asking for currentView get the new screen.
    view->setParent(ui_->placeholderView);
    pane->addWidget(view);
    view->show();
    current_ = view;
    emit viewSwitched();
}

QWidget* MainWindow::currentView() const {
    return current_;
}

QWidget* MainWindow::placeholderView() const {
    return ui_->placeholderView;
}

EmptyView* MainWindow::emptyView() {
    if (!emptyView_) {
        emptyView_ = new EmptyView(stash_);
        emptyView_->hide();
    }
    return emptyView_;
}

bool MainWindow::isShowingEmptyView() const {
    // Before any screen is shown both pointers are null and would compare equal, so the first test
    // is needed.
    return emptyView_ && current_ == emptyView_;
}

void MainWindow::switchToToolbarItems(const QStringList& identifiers) {
    toolbar_->switchToToolbarItems(identifiers);
}

void MainWindow::sidebarAddButtonClicked() {
    addMenu_->popup(sidebarAddButton_->mapToGlobal(sidebarAddButton_->rect().bottomLeft()));
}

QSplitter* MainWindow::splitView() const {
    return ui_->splitView;
}

QWidget* MainWindow::sidebarView() const {
    return ui_->sidebarView;
}

int MainWindow::sidebarWidth() const {
    return ui_->sidebarView->width();
}

// A missing stored width reads as 0 and means that none was chosen. The rows' width is then held
// between 220 and 360: 150 gives 220, 300 stays 300, and 500 gives 360. A chosen width skips these
// bounds, so 420 is asked for as it is.
void MainWindow::fitSidebar() {
    const int chosen = UserDefaults::standard().objectForKey(kChosenSidebarWidthKey).toInt();
    const int wanted = chosen > 0 ? chosen
                                  : std::clamp(sourceList_->widthToShowAll(), kDefaultSidebarWidth,
                                               kMaximumFittedSidebarWidth);
    QList<int> sizes = ui_->splitView->sizes();
    if (sizes.size() != 2 || sizes[0] == wanted)
        return;
    // With a total of 1100 and 360 wanted, the pane gets 740. With a total of 400 it would be left
    // 40, so 120 is asked for instead, and the splitter scales both sizes to the room it has.
    const int total = sizes[0] + sizes[1];
    ui_->splitView->setSizes({wanted, std::max(total - wanted, kMinimumPaneWidth)});
}

void MainWindow::setVisible(bool visible) {
    // Rows filled just before the window shows ask for a fit on the next turn of the loop, after the first
    // paint: the sidebar and the toolbar that follows its width would then be laid out and drawn again.
    if (visible && !isVisible() && std::exchange(sidebarFitPending_, false))
        fitSidebar();
    QMainWindow::setVisible(visible);
}

// The divider's width is added because the right pane begins after it, not at the sidebar's edge.
void MainWindow::updateLeftSpace() {
    toolbar_->setSidebarWidth(sidebarWidth() + ui_->splitView->handleWidth());
}

// The geometry comes first, as the fit divides the width the splitter then has. Without a stored
// geometry the constructor's size stays. The toolbar is updated outright, because a fit that
// changes nothing causes no resize event.
void MainWindow::restoreWindowState() {
    const UserDefaults& defaults = UserDefaults::standard();
    const QByteArray geometry = defaults.objectForKey(kGeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    fitSidebar();
    updateLeftSpace();
}

// Only the geometry is written here; the sidebar's width is stored while the divider is dragged.
void MainWindow::saveWindowState() const {
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(saveGeometry(), kGeometryKey);
    defaults.synchronize();
}

// The event is only observed: it goes on to the base class, so the sidebar still handles its own
// resize.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->sidebarView && event->type() == QEvent::Resize)
        updateLeftSpace();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    saveWindowState();
    event->accept(); // the window hides; the application goes on
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // The state can also change from outside the menu, through the window manager for
        // instance. The blocker keeps the new tick from being announced as a toggle, which a
        // listener could take for a command. The action is null if the event arrives before the
        // menus are built.
        if (QAction* fullScreen = menuAction(QStringLiteral("fullScreen"))) {
            const QSignalBlocker blocker(fullScreen);
            fullScreen->setChecked(isFullScreen());
        }
    }
}
