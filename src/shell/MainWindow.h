#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace Ui {
class Application;
}
class EmptyView;
class FlatButton;
class MainToolbar;
class QSplitter;
class SourceList;
class TextSelectionKeeper;

// The one main window: a split view with the sidebar on the left and, on the right, a pane that shows
// exactly one screen at a time; the toolbar whose items change with the screen; the menu bar with the
// standard commands. It is the view only: the application delegate decides what it shows.
//
// A view given to switchView becomes the window's child for the rest of the run; a screen taken out of the
// pane is kept hidden until it is shown again. Closing the window keeps the application running; the window
// remembers its size and the sidebar's width.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The sidebar and the right pane each keep at least this width.
    static constexpr int kMinimumPaneWidth = 120;
    static constexpr int kDefaultSidebarWidth = 220;
    // The widest the sidebar grows to show its rows whole; a person may drag it wider.
    static constexpr int kMaximumFittedSidebarWidth = 360;
    static inline const QString kGeometryKey = QStringLiteral("DLMainWindowGeometry");
    // The sidebar width the person chose by dragging the divider; none while the width follows the rows.
    static inline const QString kChosenSidebarWidthKey = QStringLiteral("DLChosenSidebarWidth");

    explicit MainWindow(QWidget* parent = nullptr);
    // Shown, the window fits its sidebar to rows filled just before.
    void setVisible(bool visible) override;
    ~MainWindow() override;

    // The right pane.
    void switchView(QWidget* view);
    QWidget* currentView() const;
    QWidget* placeholderView() const;
    EmptyView* emptyView(); // made on first use
    bool isShowingEmptyView() const;

    MainToolbar* toolbar() const { return toolbar_; }
    void switchToToolbarItems(const QStringList& identifiers);

    QSplitter* splitView() const;
    QWidget* sidebarView() const;
    SourceList* sourceList() const { return sourceList_; }
    int sidebarWidth() const;
    // The width the person chose, or else the rows' width within the default and the bound.
    void fitSidebar();
    // The add button under the sidebar and the menu it pops up (what to add: filled by the commands).
    FlatButton* sidebarAddButton() const { return sidebarAddButton_; }
    QMenu* addMenu() const { return addMenu_; }
    // Pops the add menu up at the add button's bottom-left corner.
    void sidebarAddButtonClicked();

    // The menu items by name: "close", "quit", "undo", "redo", "cut", "copy", "paste", "selectAll",
    // "find", "preferences", "showToolbar", "fullScreen", "minimize", "zoom", "about". The window's
    // CommandRouter gives them their commands.
    QAction* menuAction(const QString& name) const;

    // What the window's own commands do.
    // The text command ("cut", "copy", "paste", "selectAll") to the focused field, or to the field the
    // menu bar took the keyboard from; nothing when the focus rests on a widget without text.
    void sendToFocusedField(const char* slot);
    // Find: the search field takes the focus with its text selected, while the toolbar shows it.
    void focusSearchField();
    void toggleFullScreen();
    void toggleZoom();

    void restoreWindowState();
    void saveWindowState() const;

signals:
    // Another screen fills the right pane.
    void viewSwitched();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    QAction* addMenuAction(QMenu* menu, const QString& name, const QString& title,
                           const QList<QKeySequence>& keys = {});
    void updateLeftSpace();

    std::unique_ptr<Ui::Application> ui_;
    MainToolbar* toolbar_ = nullptr;
    SourceList* sourceList_ = nullptr;
    TextSelectionKeeper* selectionKeeper_ = nullptr;
    FlatButton* sidebarAddButton_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QWidget* stash_ = nullptr; // keeps the screens that are not shown
    bool sidebarFitPending_ = false;
    QPointer<QWidget> current_;
    QPointer<EmptyView> emptyView_;
    QHash<QString, QAction*> actions_;
};
