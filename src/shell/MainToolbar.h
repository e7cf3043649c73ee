#pragma once

#include "widgets/SegmentedControl.h"

#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

class LegendButton;
class QLabel;
class QLineEdit;
class QTimer;
class SearchTitleView;

// The main window's toolbar. Its items are QActions named by their identifiers; the first item
// ("ToolbarItemTransactionSpace") always stays and spans the sidebar's width, so that the screen's items
// begin above the right pane. The rest is the set of the screen shown (see switchToToolbarItems).
//
// Items are made anew by the factory whenever their identifier is inserted, and the kept references
// (bankSyncButton, ...) then point at the new ones. Two items are the window's own and are only taken out
// and put back: the search field ("search") and the search results' title ("ToolbarItemSearchTitle").
// An item that gives a command names it (commandOf: "newTransaction", "addScheduled", ...); a click, or a
// segment chosen, hands the command to the window's CommandRouter, which also enables the item.
class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    static inline const QString kTransactionSpace = QStringLiteral("ToolbarItemTransactionSpace");
    static inline const QString kSearchTitle = QStringLiteral("ToolbarItemSearchTitle");
    static inline const QString kTransactionAdd = QStringLiteral("ToolbarItemTransactionAdd");
    static inline const QString kTransactionTransfer = QStringLiteral("ToolbarItemTransactionTransfer");
    static inline const QString kTransactionBankSync = QStringLiteral("ToolbarItemTransactionBankSync");
    static inline const QString kTransactionImport = QStringLiteral("ToolbarItemTransactionImport");
    static inline const QString kTransactionSetting = QStringLiteral("ToolbarItemTransactionSetting");
    static inline const QString kScheduledAdd = QStringLiteral("ToolbarItemScheduledAdd");
    static inline const QString kScheduledSkip = QStringLiteral("ToolbarItemScheduledSkip");
    static inline const QString kBreakdownDatePicker = QStringLiteral("ToolbarItemBreakdownDatePicker");
    static inline const QString kBreakdownSegmentedControl =
        QStringLiteral("ToolbarItemBreakdownSegmentedControl");
    static inline const QString kBreakdownStepperLeft = QStringLiteral("ToolbarItemBreakdownStepperLeft");
    static inline const QString kBreakdownStepperRight = QStringLiteral("ToolbarItemBreakdownStepperRight");
    static inline const QString kTrendsChooser = QStringLiteral("ToolbarItemTrendsChooser");
    static inline const QString kBudgetAddCategory = QStringLiteral("ToolbarItemBudgetAddCategory");
    static inline const QString kBudgetSegmentedControl = QStringLiteral("ToolbarItemBudgetSegmentedControl");
    static inline const QString kBudgetSetting = QStringLiteral("ToolbarItemBudgetSetting");
    static inline const QString kBudgetNextBudget = QStringLiteral("ToolbarItemBudgetNextBudget");
    static inline const QString kSearch = QStringLiteral("search");
    static inline const QString kFlexibleSpace = QStringLiteral("NSToolbarFlexibleSpaceItem");

    // The command the item gives, or empty for an item that gives none (a space, the search field, the
    // period pull-down, the legend button).
    static QString commandOf(const QAction* item);

    explicit MainToolbar(QWidget* parent = nullptr);

    // The identifiers of the items in the toolbar, in order (the first is always kTransactionSpace).
    QStringList itemIdentifiers() const;
    QAction* item(const QString& identifier) const;

    // Replaces the items after the first with the set. The search field stays in place (not taken out and
    // put back) when the search results' set gives way to a set with the search field.
    void switchToToolbarItems(const QStringList& identifiers);
    // The search results' set: keeps the first item and the search field, the set goes between them.
    void showSearchToolbar(const QStringList& searchSet);

    // The first item's width: the sidebar's width less the toolbar's own margin.
    void setSidebarWidth(int sidebarWidth);

    QLineEdit* searchField() const { return searchField_; }
    SearchTitleView* searchTitleView() const { return searchTitleView_; }

    // References the factory keeps to the items it made last; null while their item is not shown.
    QAction* bankSyncButton() const { return bankSyncButton_; }
    QAction* importButton() const { return importButton_; }
    QAction* settingsButton() const { return settingsButton_; }
    QAction* skipButton() const { return skipButton_; }
    LegendButton* legendButton() const; // the view of the legend item
    QAction* breakdownDatePickerToolbarItem() const { return breakdownDatePickerToolbarItem_; }
    QToolButton* breakdownDatePicker() const { return breakdownDatePicker_; }
    QAction* breakdownSegmentedControlItem() const { return breakdownSegmentedControlItem_; }
    SegmentedControl* breakdownSegmentedControl() const { return breakdownSegmentedControl_; }
    SegmentedControl* budgetSegmentedControl() const { return budgetSegmentedControl_; }

signals:
    // The search field's text, a moment after typing pauses or at once on Return; empty ends the search.
    void searchRequested(const QString& text);

private:
    QAction* makeItem(const QString& identifier);
    QAction* imageButton(const QString& identifier, const QString& image, const QString& themeFallback,
                         const QString& label, const QString& command, int width);
    QWidgetAction* widgetItem(const QString& identifier, QWidget* view);
    // The item gives the command: the router's chain performs it, when it takes it and it is enabled.
    void givesCommand(QAction* item, const QString& command);
    void removeItemAt(int index);
    void forgetReferencesTo(QAction* item);
    void insertItem(int index, QAction* item);

    QWidgetAction* leftSpaceItem_ = nullptr;
    QWidget* leftSpace_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QWidgetAction* searchFieldItem_ = nullptr;
    SearchTitleView* searchTitleView_ = nullptr;
    QWidgetAction* searchTitleItem_ = nullptr;
    QTimer* searchPause_ = nullptr;

    QPointer<QAction> bankSyncButton_, importButton_, settingsButton_, skipButton_, legendButtonItem_;
    QPointer<QAction> breakdownDatePickerToolbarItem_, breakdownSegmentedControlItem_,
        budgetSegmentedControlItem_;
    QPointer<QToolButton> breakdownDatePicker_;
    QPointer<SegmentedControl> breakdownSegmentedControl_, budgetSegmentedControl_;
};
