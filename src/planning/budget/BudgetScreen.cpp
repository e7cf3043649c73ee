/*
 * Joins the budget controller, which holds the figures and the state, to the outline, the
 * transactions pane, the toolbar's side control and the status bar. Clicks and commands go to the
 * controller, and its signals come back as updates: reloaded and rowsChanged refill the outline,
 * statusChanged the toolbar and status bar, paneChanged the pane. The settings and next-period
 * sheets open only once showBudget has supplied a budget, and are kept after their first use. The
 * print command is registered just while the controller shows transactions.
 */
#include "planning/budget/BudgetScreen.h"

#include "model/Budget.h"
#include "model/General.h"
#include "planning/FlagCell.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "planning/budget/BudgetOutlineView.h"
#include "planning/budget/BudgetProgressDelegate.h"
#include "planning/budget/EditBudgetSheet.h"
#include "planning/budget/EstimateEditSheet.h"
#include "planning/budget/NewBudgetSheet.h"
#include "planning/budget/NextBudgetSheet.h"
#include "platform/data/ChangeFeed.h"
#include "shell/AppController.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "store/CoreDataController.h"
#include "transactions/CategoryTransactionsPane.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/print/TransactionPrintSheet.h"
#include "widgets/Alerts.h"
#include "widgets/SegmentedControl.h"
#include "widgets/Sheets.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"
#include "widgets/Tooltip.h"
#include "widgets/TrendsDefines.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The switch has no default, so a compiler can warn when a tone is added; Zero leaves it and ends
// at the gray below.
QColor toneColor(BudgetController::Tone tone) {
    switch (tone) {
    case BudgetController::Tone::Positive:
        return TrendsDefines::amountGreen();
    case BudgetController::Tone::Negative:
        return TrendsDefines::red();
    case BudgetController::Tone::Zero:
        break;
    }
    return TrendsDefines::gray();
}
} // namespace

// The performers look up the app, its window and the screen when they run, not here, so
// registering needs none of them to exist yet. Adding a budget works from any screen, while
// editing needs this one visible.
void BudgetScreen::install() {
    MenuCommands::registerPerformer(QStringLiteral("addBudget"),
                                    {[] {
                                         AppController* app = AppController::shared();
                                         if (app == nullptr || app->window() == nullptr)
                                             return;
                                         // Made once and kept with the window.
                                         auto* sheet = app->window()->findChild<NewBudgetSheet*>();
                                         if (sheet == nullptr)
                                             sheet = new NewBudgetSheet(*app->managedObjectContext(),
                                                                        app->window());
                                         sheet->showOnWindow(app->window());
                                     },
                                     {}});
    // Wraps a member function as a performer. It captures the function pointer and no screen, so
    // it cannot outlive the screen it acts on.
    const auto onScreen = [](void (BudgetScreen::*action)()) {
        return MenuCommands::Performer{[action] {
                                           AppController* app = AppController::shared();
                                           BudgetScreen* screen = app ? app->budgetController() : nullptr;
                                           if (screen && screen->isVisible())
                                               (screen->*action)();
                                       },
                                       {}};
    };
    MenuCommands::registerPerformer(QStringLiteral("editBudget"), onScreen(&BudgetScreen::showSettings));
}

BudgetScreen::BudgetScreen(ObjectContext& context, QWidget* parent)
    : QWidget(parent), controller_(context, this), context_(context) {
    setObjectName(QStringLiteral("BudgetScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    split_ = new QSplitter(Qt::Vertical, this);
    split_->setHandleWidth(1);
    // Dragging the handle can then shrink neither part to nothing.
    split_->setChildrenCollapsible(false);
    layout->addWidget(split_, 1);

    mainContent_ = new QWidget(split_);
    mainContent_->setObjectName(QStringLiteral("mainContent"));
    auto* contentLayout = new QVBoxLayout(mainContent_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    outline_ = new BudgetOutlineView(mainContent_);
    model_ = new BudgetOutlineModel(context, this);
    delegate_ = new BudgetProgressDelegate(outline_);
    // The header gets its sections from the model, so the modes and sizes set per column further
    // down must come after this.
    outline_->setModel(model_);
    outline_->setItemDelegate(delegate_);
    // A column's delegate takes precedence over the view's, so the progress delegate is not asked
    // to paint the flags.
    outline_->setItemDelegateForColumn(BudgetOutlineModel::FlagColumn, new FlagCell(outline_));
    outline_->setTreePosition(BudgetOutlineModel::CategoryColumn);
    QHeaderView* header = outline_->header();
    header->setStretchLastSection(true);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSectionResizeMode(BudgetOutlineModel::FlagColumn, QHeaderView::Fixed);
    header->resizeSection(BudgetOutlineModel::FlagColumn, 28);
    header->resizeSection(BudgetOutlineModel::CategoryColumn, 240);
    header->resizeSection(BudgetOutlineModel::LimitColumn, 110);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    contentLayout->addWidget(outline_);
    // The tooltip is a child of mainContent_ and not of the outline, so its positions are in
    // mainContent_'s coordinates.
    tooltip_ = new Tooltip(mainContent_, mainContent_);
    tooltip_->setTitleLeft(true);
    tooltip_->hide();

    pane_ = new CategoryTransactionsPane(
        context, [this] { return controller_.paneTransactions(); }, split_);
    connect(pane_, &CategoryTransactionsPane::listMade, this,
            [this](TransactionsTableController* list) { controller_.setOwnList(list); });
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 1);

    statusBar_ = new StatusBar(this);
    statusBar_->setDelegate(this);
    // The status text is built as HTML in updateSegmentedAndStatus, which therefore has to escape
    // what it inserts.
    statusBar_->statusField()->setTextFormat(Qt::RichText);
    layout->addWidget(statusBar_);

    // A reload starts afresh, with groups closed and the view at the top; changed rows keep the
    // open groups open and do not force a scroll.
    connect(&controller_, &BudgetController::reloaded, this, [this] { reloadOutline(false); });
    connect(&controller_, &BudgetController::rowsChanged, this, [this] { reloadOutline(true); });
    connect(&controller_, &BudgetController::statusChanged, this, &BudgetScreen::updateSegmentedAndStatus);
    connect(&controller_, &BudgetController::paneChanged, this, &BudgetScreen::updatePane);
    connect(outline_, &BudgetOutlineView::rowClicked, this, &BudgetScreen::rowClicked);
    connect(outline_, &BudgetOutlineView::barHovered, this, &BudgetScreen::showTooltipForRow);
    connect(outline_, &BudgetOutlineView::hoverEnded, this, &BudgetScreen::hideTooltip);
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section != BudgetOutlineModel::LimitColumn)
            return;
        // The same key again, the other way round; largest first after an edit cleared the order.
        const std::optional<bool> descending = controller_.sortDescending();
        controller_.sortByLimit(descending ? !*descending : true);
    });

    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [this](const ChangeSet& changes) {
        if (isVisible())
            controller_.refreshFigures(changes);
        else
            controller_.forgetAmounts();
    });
    // This is no Qt connection and does not end with the screen by itself; the token is kept so
    // that the destructor can remove the observer, which captures this.
    refreshToken_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification,
        [this](const NotificationCenter::Notification& note) {
            if (!isVisible())
                return;
            // A sender named in the user info wins. A missing entry converts to a null pointer,
            // and the notification's object is taken instead.
            const void* sender = note.userInfo.value(QStringLiteral("Sender")).value<void*>();
            if (sender == nullptr)
                sender = note.object;
            controller_.refresh(sender);
        });
}

// The print command is taken back only if this screen's controller is showing transactions, the
// same condition under which updatePane registers it.
BudgetScreen::~BudgetScreen() {
    NotificationCenter::defaultCenter().removeObserver(refreshToken_);
    if (controller_.isShowingTransactions())
        MenuCommands::unregisterPerformer(QStringLiteral("printBudget"));
}

void BudgetScreen::showBudget(Budget* budget) {
    controller_.setBudget(budget);
    controller_.setup();
}

void BudgetScreen::didSwitchToBudget() {
    // Waits until control is back in the event loop, so that the switch has finished before
    // visibility is tested. With this as the context, the call is dropped if the screen is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        outline_->viewport()->update();
        if (!isVisible())
            return;
        // An open modal dialog keeps the keyboard focus.
        if (QApplication::activeModalWidget() == nullptr)
            outline_->setFocus(Qt::OtherFocusReason);
        // Asked only after the visibility test above, so a screen already left raises no alert.
        if (!controller_.takeEndNotice())
            return;
        Alerts::run(
            {QStringLiteral("This budget's period has ended"),
             QStringLiteral("It's time to review how you did. When you are done, click the \"Budget for "
                            "Next Period\" button to budget for the next period."),
             {QStringLiteral("OK")},
             0,
             false},
            window());
    });
}

bool BudgetScreen::validateCommand(const QString& command, CommandState& state) {
    // Both sides are compared as booleans: on the income side showIncome gives false == false and
    // is checked, while showExpenses gives false == true and is not. A command that is not this
    // screen's returns false with the state untouched.
    if (command == QLatin1String("showExpenses") || command == QLatin1String("showIncome"))
        state.checked = (controller_.side() == BudgetController::Side::Expense) ==
                        (command == QLatin1String("showExpenses"));
    else if (command != QLatin1String("budgetSegmentedControlChanged") &&
             command != QLatin1String("createBudgetForNextPeriod"))
        return false;
    state.enabled = controller_.budget() != nullptr;
    return true;
}

void BudgetScreen::performCommand(const QString& command) {
    if (command == QLatin1String("showExpenses") || command == QLatin1String("showIncome")) {
        // Segment 0 is expenses and 1 is income, the same numbering as in
        // updateSegmentedAndStatus. That is called next because the choice came from a menu and
        // the toolbar's control has yet to follow it.
        controller_.segmentedControlChanged(command == QLatin1String("showExpenses") ? 0 : 1);
        updateSegmentedAndStatus();
    } else if (command == QLatin1String("budgetSegmentedControlChanged")) {
        // The side chosen in the toolbar's control, which the toolbar makes anew with each set.
        if (SegmentedControl* sides = toolbar_ ? toolbar_->budgetSegmentedControl() : nullptr)
            controller_.segmentedControlChanged(sides->selectedSegment());
    } else if (command == QLatin1String("createBudgetForNextPeriod")) {
        createBudgetForNextPeriod();
    }
}

void BudgetScreen::createBudgetForNextPeriod() {
    Budget* budget = controller_.budget();
    if (budget == nullptr)
        return;
    if (!nextBudgetSheet_)
        nextBudgetSheet_ = new NextBudgetSheet(context_, window());
    nextBudgetSheet_->showOnWindow(window(), budget);
}

void BudgetScreen::showSettings() {
    Budget* budget = controller_.budget();
    if (budget == nullptr)
        return;
    if (!editBudgetSheet_)
        editBudgetSheet_ = new EditBudgetSheet(context_, window());
    editBudgetSheet_->showOnWindow(window(), budget, &controller_);
}

void BudgetScreen::statusFieldClicked() {
    controller_.statusFieldClicked();
}

QWidget* BudgetScreen::transactionsPane() const {
    return pane_;
}

// isVisible is also false while the screen around the pane is hidden, so this can differ from the
// controller's isShowingTransactions.
bool BudgetScreen::transactionsViewIsShown() const {
    return pane_->isVisible();
}

TransactionsTableController* BudgetScreen::transactionsTableController() const {
    return pane_->list();
}

TransactionsTableView* BudgetScreen::transactionsView() const {
    return pane_->view();
}

// Refills the model from the controller. Open groups are remembered by row key and not by
// position, since a new sort order may move them: a group open at row 1 that lands at row 4 is
// opened again there. The keys have to be read before setResult replaces the rows. Only top-level
// rows are looked at.
void BudgetScreen::reloadOutline(bool keepExpansion) {
    hideTooltip();
    QSet<QString> expanded;
    if (keepExpansion)
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QModelIndex index = model_->index(row, 0);
            if (outline_->isExpanded(index))
                expanded.insert(index.data(BudgetOutlineModel::RowKeyRole).toString());
        }
    model_->setResult(controller_.currentData());
    model_->setActualTitle(controller_.actualColumnTitle());
    delegate_->setMonths(controller_.months());
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        // Without keepExpansion the set is empty, so nothing is opened here.
        if (expanded.contains(index.data(BudgetOutlineModel::RowKeyRole).toString()))
            outline_->expand(index);
    }
    if (!keepExpansion)
        outline_->scrollToTop();
    outline_->selectionModel()->clearSelection();
    QHeaderView* header = outline_->header();
    if (const std::optional<bool> descending = controller_.sortDescending()) {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(BudgetOutlineModel::LimitColumn,
                                 *descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    } else {
        header->setSortIndicatorShown(false);
    }
    outline_->setNeedle(controller_.shouldDrawNeedle(), controller_.needlePercentage());
}

void BudgetScreen::updateSegmentedAndStatus() {
    // The toolbar shows "Budget for Next Period" exactly while the budget shown has ended, also when its
    // start has just moved; a set made anew brings its own side control, filled below.
    if (isVisible())
        if (AppController* app = AppController::shared())
            app->updateBudgetToolbar(controller_.budget());
    if (toolbar_) {
        if (SegmentedControl* sides = toolbar_->budgetSegmentedControl()) {
            sides->setLabel(0, controller_.segmentLabel(0));
            sides->setLabel(1, controller_.segmentLabel(1));
            sides->setSelectedSegment(controller_.side() == BudgetController::Side::Expense ? 0 : 1);
            sides->adjustSize();
        }
    }
    // Both values go in with a single arg call, so a percent sign and digit inside the amount's
    // text are not taken for another placeholder.
    const QString amount =
        QStringLiteral("<b><span style=\"color:%1\">%2</span></b>")
            .arg(toneColor(controller_.statusTone()).name(), controller_.statusAmountText().toHtmlEscaped());
    statusBar_->statusField()->setText(controller_.statusLabel().toHtmlEscaped() + amount);
    statusBar_->statusField()->setToolTip(controller_.statusToolTip());
    statusBar_->secondaryLabel()->setText(controller_.timeRemainingMessage());
}

void BudgetScreen::rowClicked(const QModelIndex& index, int column) {
    // While the pane is open, a click anywhere in the outline only closes it; a second click is
    // needed to act on a row.
    if (controller_.isShowingTransactions()) {
        controller_.hideTransactionsPane();
        hideTooltip();
        return;
    }
    // Done before the row is looked up, so a click below the last row counts as well.
    if (AppController* app = AppController::shared())
        app->setDisableWindowZoomOnce(true);
    const BudgetTrackRow* row = model_->rowAt(index);
    if (row == nullptr)
        return;
    // QTreeView keeps the expanded state on the item in column 0, whichever column was clicked.
    const QModelIndex first = index.siblingAtColumn(0);
    if (row->isGroup()) {
        outline_->setExpanded(first, !outline_->isExpanded(first));
        return;
    }
    // These columns open the limit's sheet for a category and do nothing for other rows. A click
    // in the actual column, or outside every column (-1), goes on to the transactions.
    if (column == BudgetOutlineModel::FlagColumn || column == BudgetOutlineModel::CategoryColumn ||
        column == BudgetOutlineModel::LimitColumn) {
        if (row->isCategory())
            showEditSheetForLimit(first);
        return;
    }
    if (row->type == BudgetTrackRow::Type::Total)
        return;
    // The current row must be set before the controller shows the pane, because updatePane scrolls
    // to the current index and selects it.
    outline_->setCurrentIndex(first);
    controller_.showTransactionsForRow(*row);
}

void BudgetScreen::printTransactionsShown() {
    const Budget* budget = controller_.budget();
    if (!transactionsViewIsShown() || pane_->list() == nullptr || budget == nullptr)
        return;
    TransactionPrintSheet::showForList(
        *pane_->list(),
        QStringLiteral("%1 (%2)").arg(controller_.nameOfCategoryOfTransactionsShown(), budget->name()), true,
        window());
}

void BudgetScreen::updatePane() {
    // The budget prints the list its pane shows, and only while it shows one.
    if (controller_.isShowingTransactions())
        MenuCommands::registerPerformer(QStringLiteral("printBudget"),
                                        {[screen = QPointer<BudgetScreen>(this)] {
                                             // The pointer turns null when the screen is
                                             // destroyed, and a performer run after that does
                                             // nothing.
                                             if (screen && screen->isVisible())
                                                 screen->printTransactionsShown();
                                         },
                                         {}});
    else
        MenuCommands::unregisterPerformer(QStringLiteral("printBudget"));
    if (!controller_.isShowingTransactions()) {
        pane_->hide();
        outline_->selectionModel()->clearSelection();
        return;
    }
    // Opened before the sizes are set, as a splitter gives a hidden widget no room.
    pane_->open();
    const int total = split_->height();
    const int outlineHeight = int(total * kOutlineShareWithPane);
    // The pane gets what is left after rounding down: with a share of one half, 601 would split
    // into 300 and 301. The lower limit of 1 keeps its size above zero when the split has no
    // height yet.
    split_->setSizes({outlineHeight, std::max(total - outlineHeight, 1)});
    const QModelIndex current = outline_->currentIndex();
    if (current.isValid()) {
        // The outline has just become shorter, so the clicked row may have dropped out of sight.
        outline_->scrollTo(current);
        outline_->selectionModel()->select(current,
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void BudgetScreen::showEditSheetForLimit(const QModelIndex& index) {
    const BudgetTrackRow* row = model_->rowAt(index);
    if (row == nullptr || !row->isCategory())
        return;
    controller_.hideTransactionsPane();
    if (!estimateEditSheet_)
        estimateEditSheet_ = new EstimateEditSheet(controller_, window());
    // The sheet is told the limit by its ID. If it cannot be set up for it, the controller is set
    // up again and no sheet opens.
    if (!estimateEditSheet_->setupForLimit(row->limitID)) {
        controller_.setup();
        return;
    }
    Sheets::begin(estimateEditSheet_, window(), {});
}

void BudgetScreen::showTooltipForRow(const QModelIndex& index, const QPointF& point) {
    const BudgetTrackRow* row = model_->rowAt(index);
    if (row == nullptr)
        return;
    // Not for a bar scrolled away under the header: the viewport begins below it.
    if (!outline_->viewport()->rect().contains(point.toPoint()))
        return;
    // Above the row, pointing at its top edge, so that the row it explains stays in view; and over the
    // bars' column only, so that the limits and the amounts of the row above stay readable too.
    const QString title =
        BudgetController::tooltipTitle(row->actual, row->limit, General::formatterForHomeCurrency());
    const QRectF bar = outline_->barRect(index);
    // Half the width the title needs: the text, 16 for the sides, and 1 to spare. A text 84 wide
    // gives (84 + 16) / 2 + 1 = 51.
    const qreal half = (QFontMetricsF(tooltip_->font()).horizontalAdvance(title) + 16) / 2 + 1;
    // Keeps the whole tooltip over the bar: with that 51 and a bar from 400 to 600, the centre
    // stays within 451 and 549. A bar of 102 or less would leave std::clamp no valid range between
    // its bounds, so the pointer's own x is used.
    const qreal x =
        bar.width() > 2 * half ? std::clamp(point.x(), bar.left() + half, bar.right() - half) : point.x();
    const QRect rowRect = outline_->visualRect(index);
    // The row and the bar are measured in the viewport, so the point is mapped to the tooltip's
    // parent.
    tooltip_->showTitle(title, std::nullopt,
                        outline_->viewport()->mapTo(mainContent_, QPoint(qRound(x), rowRect.top())), 8);
    // No room above the first rows: it hangs below the row's bottom edge instead, never over the row.
    if (tooltip_->currentLayout().placement == TooltipLayout::Placement::Below)
        tooltip_->move(tooltip_->pos() + QPoint(0, rowRect.height()));
    // The outline is a sibling in the same parent, and the tooltip has to lie above it.
    tooltip_->raise();
}

void BudgetScreen::hideTooltip() {
    tooltip_->hide();
}
