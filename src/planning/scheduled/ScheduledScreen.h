#pragma once

#include "planning/scheduled/ScheduledController.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/CommandResponder.h"
#include "widgets/StatusBarDelegate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class PaySheet;
class QMenu;
class QStackedWidget;
class ScheduledButton;
class ScheduledItem;
class ScheduledSheetController;
class ScheduledTable;
class SecondLevelWelcomeView;
class StatusBar;

// The scheduled-items screen: the table of items grouped by due state with each row's action button, the
// status bar with the summary and the count, and the empty-state panel while there is no item. It wires
// the widgets to its ScheduledController and opens the item editor and the pay sheet. Reached from the
// sidebar's Scheduled row; its commands are the toolbar's new and skip items, the New Scheduled
// Transaction and Delete menu commands, the table's context menu, Return (edit), Space (pay) and a
// double-click (edit). While it is shown, saved changes and "RefreshAllViews" reload it.
class ScheduledScreen : public QWidget, public CommandResponder, public StatusBarDelegate {
    Q_OBJECT
public:
    explicit ScheduledScreen(ObjectContext& context, QWidget* parent = nullptr);
    ~ScheduledScreen() override;

    // Registers the screen's menu performers with the shell, once before start-up.
    static void install();

    void setSaveHandler(std::function<void()> save);

    // Each time the screen is shown: no row selected, everything read again.
    void setup();
    void refreshView();

    // The commands. add() refuses with an alert while there is no account.
    void add();
    void edit();
    void pay(int row);
    void skip();
    void deleteSelected();
    void selectItem(ScheduledItem* item);

    // The rows selected (item rows only), top to bottom.
    QList<int> selectedRows() const;
    QList<ScheduledItem*> selectedItems() const;
    void validateToolbarItems();

    // Widgets, for the shell and for tests.
    ScheduledTable* tableView() const { return table_; }
    StatusBar* statusBar() const { return statusBar_; }
    bool isShowingWelcome() const;
    ScheduledSheetController* sharedSheetController();
    PaySheet* payController();

    // CommandResponder: "newTransaction" (titled "New Scheduled Transaction") and the toolbar's
    // "addScheduled" always; "delete" while items are selected; "editTransaction", "payScheduled" and
    // "skipScheduled" with one item selected.
    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;
    // StatusBarDelegate: toggles the monthly expense and the monthly net.
    void statusFieldClicked() override;

private:
    void afterRefresh();
    void updateStatusBar();
    void updateWelcome();
    void newTransaction();
    void showContextMenu(const QPoint& position);
    ScheduledItem* itemAtRow(int row) const;

    ScheduledController controller_;
    QStackedWidget* stack_;
    QWidget* mainContentView_;
    ScheduledTable* table_;
    ScheduledButton* actionCell_;
    StatusBar* statusBar_;
    SecondLevelWelcomeView* welcome_ = nullptr;
    ScheduledSheetController* sheetController_ = nullptr;
    PaySheet* payController_ = nullptr;
    std::function<void()> save_;
    QList<ObjectID> keptSelection_;
    NotificationCenter::Token refreshToken_ = 0;
};
