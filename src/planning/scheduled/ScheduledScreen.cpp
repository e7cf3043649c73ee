/*
 * Builds the scheduled screen and joins its parts: a table over the controller's model, a welcome
 * page shown in its place while there are no items, and a status bar. Menu commands, keys, double
 * clicks and the row button all end in the same few methods, which resolve rows to live items and
 * then open a sheet or call the controller. Data comes back the other way: a reload of the model
 * makes the controller emit refreshed(), and afterRefresh() brings spans, row heights, toolbar,
 * welcome page and status bar up to date.
 */
#include "planning/scheduled/ScheduledScreen.h"

#include "model/Account.h"
#include "model/ScheduledItem.h"
#include "planning/FlagCell.h"
#include "planning/scheduled/PaySheet.h"
#include "planning/scheduled/ScheduledAmountCell.h"
#include "planning/scheduled/ScheduledButton.h"
#include "planning/scheduled/ScheduledGroupRowView.h"
#include "planning/scheduled/ScheduledImages.h"
#include "planning/scheduled/ScheduledReminders.h"
#include "planning/scheduled/ScheduledSheetController.h"
#include "planning/scheduled/ScheduledTable.h"
#include "planning/scheduled/ScheduledTitleCell.h"
#include "planning/scheduled/UpcomingTransactionsWindow.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "shell/CommandRouter.h"
#include "shell/MenuCommands.h"
#include "shell/MenuValidator.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/StatusBar.h"
#include "widgets/StatusField.h"
#include "widgets/TrendsDefines.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Saved changes that can change what the table shows.
bool touchesSchedule(const ChangeSet& changes) {
    static const QStringList entities{QStringLiteral("ScheduledItem"), QStringLiteral("Account"),
                                      QStringLiteral("Category"), QStringLiteral("Currency"),
                                      QStringLiteral("Global")};
    // One match in any of the three sets is enough. The updated set is keyed by object ID, so its
    // keys are searched rather than its values.
    const auto named = [](const ObjectID& id) { return entities.contains(id.entityName()); };
    return std::any_of(changes.inserted.begin(), changes.inserted.end(), named) ||
           std::any_of(changes.deleted.begin(), changes.deleted.end(), named) ||
           std::any_of(changes.updated.keyBegin(), changes.updated.keyEnd(), named);
}
} // namespace

// Meant to run once the application object exists: the reminders take it as their parent, so
// without it only the menu command is registered.
void ScheduledScreen::install() {
    MenuCommands::registerPerformer(QStringLiteral("showUpcomingTransactins"),
                                    {[] { UpcomingTransactionsWindow::showUpcomingTransactions(); }, {}});
    if (QCoreApplication::instance())
        ScheduledReminders::install();
}

ScheduledScreen::ScheduledScreen(ObjectContext& context, QWidget* parent)
    : QWidget(parent), controller_(context) {
    setObjectName(QStringLiteral("ScheduledScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    mainContentView_ = new QWidget(stack_);
    auto* contentLayout = new QVBoxLayout(mainContentView_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    table_ = new ScheduledTable(mainContentView_);
    // Has to come before the header settings and the connections below: the header gets its
    // sections from the model, and setModel() gives the view a new selection model, to which
    // selectionChanged must be connected.
    table_->setModel(controller_.model());
    // A view does not take ownership of its delegate, so the table is made its parent here. The
    // cell delegates are created without a parent and pass to the row view in setCellDelegate().
    auto* rows = new ScheduledGroupRowView(table_);
    rows->setCellDelegate(ScheduledTableModel::FlagColumn, new FlagCell);
    rows->setCellDelegate(ScheduledTableModel::DueDateColumn, new ScheduledTitleCell);
    rows->setCellDelegate(ScheduledTableModel::TitleColumn, new ScheduledTitleCell);
    rows->setCellDelegate(ScheduledTableModel::CategoryColumn, new ScheduledTitleCell);
    rows->setCellDelegate(ScheduledTableModel::AmountColumn, new ScheduledAmountCell);
    // Kept in a member because its clicked() signal is connected below.
    actionCell_ = new ScheduledButton;
    rows->setCellDelegate(ScheduledTableModel::ActionColumn, actionCell_);
    table_->setItemDelegate(rows);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The title column takes the width the others leave. Their starting widths add up to 32 + 150
    // + 170 + 120 + 112 = 584, so a viewport 900 wide gives the title 316.
    header->setSectionResizeMode(ScheduledTableModel::TitleColumn, QHeaderView::Stretch);
    header->resizeSection(ScheduledTableModel::FlagColumn, 32);
    header->resizeSection(ScheduledTableModel::DueDateColumn, 150);
    header->resizeSection(ScheduledTableModel::CategoryColumn, 170);
    header->resizeSection(ScheduledTableModel::AmountColumn, 120);
    header->resizeSection(ScheduledTableModel::ActionColumn, 112);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    contentLayout->addWidget(table_);
    stack_->addWidget(mainContentView_);

    statusBar_ = new StatusBar(this);
    statusBar_->setDelegate(this);
    statusBar_->balanceDisclosureIcon()->hide();
    // updateStatusBar() sets HTML, so the field must not be left to show it as plain text.
    statusBar_->statusField()->setTextFormat(Qt::RichText);
    statusBar_->statusField()->setCursor(Qt::PointingHandCursor);
    statusBar_->statusField()->setToolTip(
        QStringLiteral("Click to switch between the monthly expense and net"));
    layout->addWidget(statusBar_);

    connect(&controller_, &ScheduledController::refreshed, this, &ScheduledScreen::afterRefresh);
    connect(&controller_, &ScheduledController::statusChanged, this, &ScheduledScreen::updateStatusBar);
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScheduledScreen::validateToolbarItems);
    // The action column is left out because a double click there already presses its button, and
    // would open the edit sheet as well as the pay sheet.
    connect(table_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != ScheduledTableModel::ActionColumn && selectedRows().size() == 1)
            edit();
    });
    connect(table_, &ScheduledTable::editRequested, this, [this] {
        if (selectedRows().size() == 1)
            edit();
    });
    connect(table_, &ScheduledTable::payRequested, this, [this] {
        if (selectedRows().size() == 1)
            pay(selectedRows().first());
    });
    // Pays the row of the button itself, whatever is selected: the press is consumed by the button
    // and does not select its row.
    connect(actionCell_, &ScheduledButton::clicked, this,
            [this](const QModelIndex& index) { pay(index.row()); });
    connect(table_, &QWidget::customContextMenuRequested, this, &ScheduledScreen::showContextMenu);

    // The selection follows the items across reloads, by identity.
    connect(controller_.model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Row numbers do not survive a reload, but object IDs do. This runs before the reset,
        // while rowAt() still answers for the old rows.
        keptSelection_.clear();
        for (const int row : selectedRows())
            keptSelection_.append(controller_.model()->rowAt(row).id);
    });
    // Connected after setModel(), so the view's own handler has already cleared the selection when
    // this runs. An item that moved from row 3 to row 5 is selected again at row 5; one that is
    // gone gives a negative row and drops out. Each select() adds to the selection, which keeps a
    // selection of several rows whole.
    connect(controller_.model(), &QAbstractItemModel::modelReset, this, [this] {
        for (const ObjectID& id : std::as_const(keptSelection_))
            if (const int row = controller_.model()->rowOf(id); row >= 0)
                table_->selectionModel()->select(controller_.model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    });

    // A hidden screen does not reload here; setup() reads everything again. The connection ends
    // with this object, since it is the context of the connect call.
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [this](const ChangeSet& changes) {
        if (isVisible() && touchesSchedule(changes))
            refreshView();
    });
    // The observer captures this object and is not tied to its lifetime as a Qt connection is, so
    // the token is kept for the destructor to remove it.
    refreshToken_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification, [this](const NotificationCenter::Notification&) {
            // A refresh while the screen is not in a window waits for the next setup.
            if (isVisible())
                refreshView();
        });
    // Picks the right page before the first refresh, so a screen without items starts on the
    // welcome page.
    updateWelcome();
}

ScheduledScreen::~ScheduledScreen() {
    NotificationCenter::defaultCenter().removeObserver(refreshToken_);
}

// The controller gets the handler at once, while the sheets get save_ when they are first made. A
// sheet that already exists keeps the handler it was given, so this belongs before the first add,
// edit or pay.
void ScheduledScreen::setSaveHandler(std::function<void()> save) {
    save_ = save;
    controller_.setSaveHandler(std::move(save));
}

// The selection is cleared before the reload; otherwise the reset handlers would carry the old one
// over to the new rows.
void ScheduledScreen::setup() {
    table_->clearSelection();
    refreshView();
}

void ScheduledScreen::refreshView() {
    controller_.refreshView();
}

// Runs after each reload. Spans and heights belong to row numbers, not to items, so the old spans
// are cleared first: a heading that was at row 4 would otherwise leave an item there stretched
// across all columns. The toolbar is validated here because resetting a selection model sends no
// selectionChanged.
void ScheduledScreen::afterRefresh() {
    ScheduledTableModel* model = controller_.model();
    table_->clearSpans();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->isGroupRow(row))
            table_->setSpan(row, 0, 1, ScheduledTableModel::ColumnCount);
        table_->verticalHeader()->resizeSection(row, model->rowAt(row).height);
    }
    validateToolbarItems();
    updateWelcome();
    updateStatusBar();
}

// Income is green, zero grey and everything else red. The amount is worked out again from the
// items on each call, so the text follows both a change of mode and a change of data.
void ScheduledScreen::updateStatusBar() {
    const Decimal value = controller_.summaryValue();
    const QColor color = value.isIncome_dl() ? TrendsDefines::amountGreen()
                         : value.isZero()    ? TrendsDefines::gray()
                                             : TrendsDefines::red();
    // The label and the amount are escaped because the field reads its text as HTML; only the span
    // around the amount is markup.
    statusBar_->statusField()->setText(
        QStringLiteral("%1<span style=\"font-weight:bold; color:%2\">%3</span>")
            .arg(controller_.summaryLabel().toHtmlEscaped(), color.name(),
                 controller_.summaryValueText().toHtmlEscaped()));
    statusBar_->secondaryLabel()->setText(controller_.countText());
}

bool ScheduledScreen::isShowingWelcome() const {
    return welcome_ && stack_->currentWidget() == welcome_;
}

// Switches pages only when the page shown disagrees with the data, so repeated calls do no harm.
// The welcome page is built the first time it is needed and then stays in the stack for reuse.
void ScheduledScreen::updateWelcome() {
    const bool hasItems = controller_.hasItems();
    if (hasItems && isShowingWelcome()) {
        stack_->setCurrentWidget(mainContentView_);
    } else if (!hasItems && !isShowingWelcome()) {
        if (!welcome_) {
            welcome_ = SecondLevelWelcomeView::instantiate(stack_);
            welcome_->setImage(ScheduledImages::image(QStringLiteral("WelcomeScheduledIcon")),
                               QStringLiteral("Schedule a bill\nor payment"),
                               QStringLiteral("Scheduled transactions can recur\nor be one-off expense or "
                                              "income items."),
                               this, &ScheduledScreen::newTransaction,
                               QStringLiteral("Schedule a transaction"), 270);
            stack_->addWidget(welcome_);
        }
        stack_->setCurrentWidget(welcome_);
    }
}

void ScheduledScreen::newTransaction() {
    add();
}

// Leaves out group rows, so a selected heading counts as nothing selected. The selection model
// promises no order, hence the sort: rows picked as 7, 2, 5 come back as 2, 5, 7, and first() is
// the topmost.
QList<int> ScheduledScreen::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (!controller_.model()->isGroupRow(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Turns a table row into a live object. The answer is null for a row out of range, a heading, or
// an item that has been deleted since the model was last loaded, so callers have to check it.
ScheduledItem* ScheduledScreen::itemAtRow(int row) const {
    const ScheduledTableModel* model = controller_.model();
    if (row < 0 || row >= model->rowCount() || model->isGroupRow(row))
        return nullptr;
    ScheduledItem* item = ScheduledItem::findByID(model->rowAt(row).id, controller_.context());
    return item && !item->isDeleted() ? item : nullptr;
}

// Can be shorter than selectedRows(), because rows whose item is gone are left out. Commands
// therefore test the size of this list rather than the number of rows.
QList<ScheduledItem*> ScheduledScreen::selectedItems() const {
    QList<ScheduledItem*> items;
    for (const int row : selectedRows())
        if (ScheduledItem* item = itemAtRow(row))
            items.append(item);
    return items;
}

// Does nothing while the window has no router, for example before the screen is placed in the main
// window.
void ScheduledScreen::validateToolbarItems() {
    // Skip follows the selection at once, the menu's Delete before its menu shows.
    if (CommandRouter* router = CommandRouter::of(window())) {
        router->validator().validateToolbarItems();
        router->validator().scheduleValidation();
    }
}

// Made on first use and then shared by add() and edit(). The window and the save handler are the
// ones in force at that moment, so the screen should already be in its window.
ScheduledSheetController* ScheduledScreen::sharedSheetController() {
    if (!sheetController_) {
        sheetController_ = new ScheduledSheetController(controller_.context(), window());
        sheetController_->setScheduledController(this);
        sheetController_->setSaveHandler(save_);
    }
    return sheetController_;
}

// Made on first use, like the edit sheet, and used again for each later payment.
PaySheet* ScheduledScreen::payController() {
    if (!payController_) {
        payController_ = new PaySheet(controller_.context(), window());
        payController_->setScheduledController(this);
        payController_->setSaveHandler(save_);
    }
    return payController_;
}

// The alert takes the place of the sheet, so the sheet is not opened unless there is an account to
// choose.
void ScheduledScreen::add() {
    if (const std::optional<QString> refusal = controller_.refusalToAdd()) {
        Alerts::run({QStringLiteral("There is no account to schedule a transaction in."),
                     *refusal,
                     {QStringLiteral("OK")},
                     0,
                     false},
                    window());
        return;
    }
    sharedSheetController()->showCreateSheetOnWindow(window());
}

// Checks the count again even though validateCommand() disables the command, because the table's
// double click and edit key come here without passing through it.
void ScheduledScreen::edit() {
    const QList<ScheduledItem*> items = selectedItems();
    if (items.size() != 1)
        return;
    sharedSheetController()->showSheetOnWindow(window(), items.first());
}

// Takes a row rather than the selection, so that the row button, the key and the menu command can
// share it. A row that no longer has an item opens nothing.
void ScheduledScreen::pay(int row) {
    if (ScheduledItem* item = itemAtRow(row))
        payController()->showSheetOnWindow(window(), item);
}

// Needs no refresh of its own: the controller reloads after the change, and its refreshed() signal
// updates the screen.
void ScheduledScreen::skip() {
    const QList<ScheduledItem*> items = selectedItems();
    if (items.size() != 1)
        return;
    controller_.skip(items.first(), window());
}

void ScheduledScreen::deleteSelected() {
    const QList<ScheduledItem*> items = selectedItems();
    if (items.isEmpty())
        return;
    controller_.deleteItems(items, window());
}

// A null item, or one that is not in the table, only clears the selection. The current index moves
// along with the selection, so the keyboard continues from the item's row.
void ScheduledScreen::selectItem(ScheduledItem* item) {
    table_->clearSelection();
    const int row = item ? controller_.model()->rowOf(item->objectID()) : -1;
    if (row >= 0) {
        const QModelIndex index = controller_.model()->index(row, ScheduledTableModel::TitleColumn);
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        table_->scrollTo(index);
    }
    validateToolbarItems();
}

// Fills in the state of the commands this screen knows and answers false for all others, leaving
// their state untouched. It counts selected rows, not items: two rows enable "delete" but none of
// the commands that work on a single item. Pay and skip also require the screen to be visible.
bool ScheduledScreen::validateCommand(const QString& command, CommandState& state) {
    const qsizetype selected = selectedRows().size();
    if (command == QLatin1String("newTransaction") || command == QLatin1String("addScheduled")) {
        // Refused with an alert while there is no account, never disabled.
        state.enabled = true;
        if (command == QLatin1String("newTransaction") && state.isMenuItem)
            state.title = QStringLiteral("New Scheduled Transaction");
    } else if (command == QLatin1String("delete")) {
        state.enabled = selected > 0;
    } else if (command == QLatin1String("editTransaction")) {
        state.enabled = selected == 1;
        state.title = QStringLiteral("&Edit Scheduled Transaction...");
    } else if (command == QLatin1String("payScheduled") || command == QLatin1String("skipScheduled")) {
        state.enabled = isVisible() && selected == 1;
    } else {
        return false;
    }
    return true;
}

// Takes the same names as validateCommand(), so a new command has to be added to both. An unknown
// name is ignored, and each branch checks the selection again before it acts.
void ScheduledScreen::performCommand(const QString& command) {
    if (command == QLatin1String("newTransaction") || command == QLatin1String("addScheduled"))
        add();
    else if (command == QLatin1String("delete"))
        deleteSelected();
    else if (command == QLatin1String("editTransaction"))
        edit();
    else if (command == QLatin1String("skipScheduled"))
        skip();
    else if (command == QLatin1String("payScheduled") && selectedRows().size() == 1)
        pay(selectedRows().first());
}

// The status bar calls this as its delegate. The controller changes the mode and emits
// statusChanged(), which leads to updateStatusBar(); the rows are not reloaded.
void ScheduledScreen::statusFieldClicked() {
    controller_.statusFieldClicked();
}

void ScheduledScreen::showContextMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    // A click on an unselected row selects that row alone. A click on a row that is already
    // selected keeps the whole selection, so that Delete can apply to several rows.
    if (index.isValid() && !controller_.model()->isGroupRow(index.row()) &&
        !table_->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
    CommandRouter* router = CommandRouter::of(window());
    if (router == nullptr)
        return;
    // The menu's own titles; the items give the commands of the selected rows, as the menu bar's do.
    const QList<int> rows = selectedRows();
    // With one row selected, the first entry takes its title from that row's action cell, so
    // "Deposit" becomes "Deposit..."; with none or several it reads "Pay...". The menu lives on
    // the stack and owns the actions, which works because exec() returns only after it has closed.
    QMenu menu(this);
    menu.addAction(router->contextItem(
        rows.size() == 1
            ? controller_.model()->index(rows.first(), ScheduledTableModel::ActionColumn).data().toString() +
                  QStringLiteral("...")
            : QStringLiteral("Pay..."),
        QStringLiteral("payScheduled"), &menu));
    menu.addAction(router->contextItem(QStringLiteral("Edit..."), QStringLiteral("editTransaction"), &menu));
    menu.addAction(router->contextItem(QStringLiteral("Skip"), QStringLiteral("skipScheduled"), &menu));
    menu.addSeparator();
    menu.addAction(router->contextItem(QStringLiteral("Delete"), QStringLiteral("delete"), &menu));
    // The position is in the viewport's coordinates, as indexAt() above expects, so the viewport
    // and not the table has to map it to the screen; the table would be off by the height of its
    // header.
    menu.exec(table_->viewport()->mapToGlobal(position));
}
