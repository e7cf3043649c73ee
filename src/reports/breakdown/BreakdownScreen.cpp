/*
 * Builds the breakdown's widgets once and then keeps them in step with the controller. Clicks on
 * the trail, header, donut and legend go into the controller; its changed, paneChanged and
 * welcomeChanged signals come back to updateFromController, updatePane and updateWelcome, which
 * read the new state from it. Saved changes and refresh requests come from the change feed and the
 * notification centre and are passed over while the screen is hidden; reload brings the
 * controller, the period menu and the welcome view up to date together. The toolbar is held weakly
 * and may be absent, so the code that uses it checks for it first.
 */
#include "reports/breakdown/BreakdownScreen.h"

#include "model/CategoryDL.h"
#include "reports/breakdown/BreadcrumbPathView.h"
#include "reports/breakdown/BreakdownBreadcrumbView.h"
#include "reports/breakdown/BreakdownCsvExport.h"
#include "reports/breakdown/BreakdownLegendArea.h"
#include "reports/breakdown/BreakdownLegendDelegate.h"
#include "reports/breakdown/BreakdownLegendModel.h"
#include "reports/breakdown/BreakdownPrintSheet.h"
#include "reports/breakdown/DonutChartView.h"
#include "reports/breakdown/SplitBarView.h"
#include "shell/MainToolbar.h"
#include "store/CoreDataController.h"
#include "transactions/CategoryTransactionsPane.h"
#include "transactions/TransactionsTableController.h"
#include "widgets/PlaceholderView.h"
#include "widgets/SecondLevelWelcomeView.h"
#include "widgets/Tooltip.h"
#include "widgets/TrendsDefines.h"

#include "platform/data/ChangeFeed.h"
#include "platform/foundation/DLDateFormatter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {
// The background of the chart area, in the palette's named colour.
class PieBackgroundView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The named colour may be missing, in which case the palette's plain base colour fills the
        // area.
        QPainter painter(this);
        painter.fillRect(rect(), TrendsDefines::colorWithName(QStringLiteral("ColorBudgetBackground"))
                                     .value_or(palette().color(QPalette::Base)));
    }
};

// Shown instead of the chart when the side has nothing: the window's background with the reason in the
// middle.
PlaceholderView* placeholderView(const QString& text, QWidget* parent) {
    auto* view = new PlaceholderView(parent);
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(text, view);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
    return view;
}

// The empty-state image: a small donut in the palette's colours.
QIcon welcomeIcon() {
    QPixmap pixmap(128, 128);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> colors = PieController::colors();
    // The fractions add up to 1, so the four arcs close the ring. One colour is read for each, so
    // the list needs at least four.
    const qreal fractions[] = {0.45, 0.25, 0.18, 0.12};
    qreal start = 0;
    for (int index = 0; index < 4; ++index) {
        QPen pen(colors[index], 28);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        // drawArc counts in sixteenths of a degree, counter-clockwise from 3 o'clock, so 90
        // degrees is the top and a negative span runs clockwise. The first arc starts at 1440 and
        // spans about -2592 (162 degrees); the second starts at -72 degrees, where the first
        // ended. The 28-pixel pen reaches 14 pixels beyond the rectangle, which leaves an 8-pixel
        // margin in the pixmap.
        painter.drawArc(QRectF(22, 22, 84, 84), int((90 - start * 360) * 16),
                        int(-fractions[index] * 360 * 16));
        start += fractions[index];
    }
    return QIcon(pixmap);
}
} // namespace

BreakdownScreen::BreakdownScreen(ObjectContext& context, QWidget* parent)
    : QWidget(parent), controller_(context), context_(context) {
    setObjectName(QStringLiteral("BreakdownScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    trail_ = new BreadcrumbPathView(this);
    layout->addWidget(trail_);

    split_ = new QSplitter(Qt::Vertical, this);
    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(false);
    layout->addWidget(split_, 1);

    // A widget made with the splitter as its parent joins it in order of creation. This stack is
    // therefore index 0 and the transactions pane, made later, index 1; the stretch factors below
    // and the sizes in updatePane rely on that order.
    top_ = new QStackedWidget(split_);
    pieArea_ = new PieBackgroundView(top_);
    auto* pieLayout = new QHBoxLayout(pieArea_);
    pieLayout->setContentsMargins(20, 16, 20, 16);
    pieLayout->setSpacing(24);
    donut_ = new DonutChartView(pieArea_);
    pieLayout->addWidget(donut_, 3);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    header_ = new BreakdownBreadcrumbView(pieArea_);
    legend_ = new QListView(pieArea_);
    legend_->setObjectName(QStringLiteral("breakdownLegend"));
    legend_->setFrameShape(QFrame::NoFrame);
    legend_->setSelectionMode(QAbstractItemView::SingleSelection);
    legend_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    legend_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend_->viewport()->setAutoFillBackground(false);
    // A view owns neither its model nor its delegate, so each gets a QObject parent that deletes
    // it: the screen for the model, the list for the delegate.
    legendModel_ = new BreakdownLegendModel(this);
    legend_->setModel(legendModel_);
    legend_->setItemDelegate(new BreakdownLegendDelegate(legend_));
    // The view measures one row and uses that size for the rest, so the delegate must give the
    // rows one common height.
    legend_->setUniformItemSizes(true);
    legendArea_ = new BreakdownLegendArea(header_, legend_, pieArea_);
    column->addWidget(legendArea_, 1);
    splitBar_ = new SplitBarView(pieArea_);
    column->addWidget(splitBar_);
    pieLayout->addLayout(column, 2);
    // The first page added becomes the current one, so the chart shows until updateFromController
    // chooses a page.
    top_->addWidget(pieArea_);
    noExpenseView_ = placeholderView(QStringLiteral("No expenses in this period"), top_);
    noIncomeView_ = placeholderView(QStringLiteral("No income in this period"), top_);
    colorPlaceholders();
    top_->addWidget(noExpenseView_);
    top_->addWidget(noIncomeView_);
    tooltip_ = new Tooltip(pieArea_, pieArea_);
    tooltip_->hide();
    donut_->setTooltip(tooltip_);

    // The pane gets a function instead of a list, so each call reads the controller's transactions
    // as they are at that moment.
    pane_ = new CategoryTransactionsPane(
        context, [this] { return controller_.paneTransactions(); }, split_);
    pane_->setTitleShown(true);
    pane_->titleLabel()->setObjectName(QStringLiteral("breakdownPaneTitle"));
    pane_->closeButton()->setObjectName(QStringLiteral("breakdownPaneClose"));
    pane_->closeButton()->setToolTip(QStringLiteral("Close (Esc)")); // the screen closes it on Escape
    // The controller must know the pane's list to recognise a refresh sent by it; a newly made
    // list has to be handed over again.
    connect(pane_, &CategoryTransactionsPane::listMade, this,
            [this](TransactionsTableController* list) { controller_.setOwnList(list); });
    connect(pane_, &CategoryTransactionsPane::closeRequested, this,
            [this] { controller_.collapseTransactionPane(); });
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 1);

    connect(&controller_, &BreakdownController::changed, this, &BreakdownScreen::updateFromController);
    connect(&controller_, &BreakdownController::paneChanged, this, &BreakdownScreen::updatePane);
    connect(&controller_, &BreakdownController::welcomeChanged, this, &BreakdownScreen::updateWelcome);
    connect(trail_, &BreadcrumbPathView::crumbClicked, this,
            [this](int index) { controller_.clickedCrumb(index); });
    connect(header_, &BreakdownBreadcrumbView::clicked, this,
            [this] { controller_.clickedBreadcrumbView(); });
    // An index outside the slices, such as the -1 of a click with nothing hovered, reaches the
    // controller as an empty key instead of reading past the list.
    connect(donut_, &DonutChartView::sliceClicked, this, [this](int index) {
        const QList<PieSlice>& slices = donut_->slices();
        controller_.clickedItem(index >= 0 && index < slices.size() ? slices[index].object : std::nullopt);
    });
    // Shared by the mouse click and the Return shortcuts. The row number is taken before the
    // controller is called, because its changed signal may refill the legend and leave the model
    // index stale. The new legend can also be shorter, hence the check of the row count before
    // scrolling.
    const auto chooseLegendRow = [this](const QModelIndex& index) {
        // Return can be pressed while the list has no current row, and currentIndex is then
        // invalid.
        if (!index.isValid())
            return;
        const int row = index.row();
        controller_.clickedItem(legendModel_->entryAt(row).key);
        if (row < legendModel_->rowCount())
            legend_->scrollTo(legendModel_->index(row));
    };
    connect(legend_, &QAbstractItemView::clicked, this, chooseLegendRow);
    // Return on the current row does what a click on it does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), legend_, nullptr, nullptr, Qt::WidgetShortcut),
                &QShortcut::activated, this,
                [this, chooseLegendRow] { chooseLegendRow(legend_->currentIndex()); });

    // Passing this as the context ends the connection when the screen is destroyed, so it needs no
    // removal in the destructor.
    connect(&ChangeFeed::shared(), &ChangeFeed::changes, this, [this] {
        if (isVisible())
            followSavedChanges();
    });
    connect(&ChangeFeed::shared(), &ChangeFeed::refreshAll, this, [this] {
        if (!isVisible())
            return;
        // The feed's refresh that follows the pane's own "RefreshAllViews" keeps the period, side and pane;
        // only the numbers follow the change.
        if (std::exchange(ownListRefresh_, false)) {
            followSavedChanges();
            return;
        }
        // A null sender marks a refresh that no list of ours asked for. True means that the
        // controller took the refresh, and the period menu is then filled again.
        if (controller_.refresh(nullptr))
            populatePeriodsMenu();
    });
    // A refresh posted by the pane's own list makes controller_.refresh return false, which sets
    // ownListRefresh_. The feed's refreshAll that follows clears the flag and updates the numbers
    // without leaving the period. The token is kept for the destructor.
    refreshToken_ = NotificationCenter::defaultCenter().addObserver(
        CoreDataController::kRefreshAllViewsNotification,
        [this](const NotificationCenter::Notification& note) {
            if (!isVisible())
                return;
            // The poster is under "Sender"; the notification's own object only names the store's class.
            const void* sender = note.userInfo.value(QStringLiteral("Sender")).value<void*>();
            if (controller_.refresh(sender))
                populatePeriodsMenu();
            else
                ownListRefresh_ = true;
        });
}

BreakdownScreen::~BreakdownScreen() {
    // The observer's function captures this and is not tied to the object's lifetime as a Qt
    // connection is. Left registered, it would run on a destroyed screen at the next notification.
    NotificationCenter::defaultCenter().removeObserver(refreshToken_);
}

void BreakdownScreen::reload() {
    // The controller goes first, because the menu's periods, the picker's title and the welcome
    // state are read from it.
    controller_.reload();
    populatePeriodsMenu();
    updateWelcome();
}

// False means that the command is not one of this screen's, and the state is then left untouched.
// The names must match those in performCommand letter for letter, "breakdowShowPrevious" included.
bool BreakdownScreen::validateCommand(const QString& command, CommandState& state) {
    if (command == QLatin1String("breakdowShowPrevious") || command == QLatin1String("breakdownShowNext") ||
        command == QLatin1String("breakdownSegmentedControlChanged")) {
        state.enabled = true;
    } else if (command == QLatin1String("showExpenses") || command == QLatin1String("showIncome")) {
        state.enabled = true;
        // Compares two booleans, so one expression serves both commands: with income shown,
        // "showIncome" gives false == false and is checked, while "showExpenses" gives false ==
        // true and is not.
        state.checked = controller_.showingExpense() == (command == QLatin1String("showExpenses"));
    } else {
        return false;
    }
    return true;
}

void BreakdownScreen::performCommand(const QString& command) {
    if (command == QLatin1String("breakdowShowPrevious")) {
        controller_.showPrevious();
    } else if (command == QLatin1String("breakdownShowNext")) {
        controller_.showNext();
    } else if (command == QLatin1String("showExpenses")) {
        // Segment 0 is the expense side and segment 1 the income side, the same numbering
        // updateToolbar uses to select a segment.
        controller_.segmentedControlChanged(0);
    } else if (command == QLatin1String("showIncome")) {
        controller_.segmentedControlChanged(1);
    } else if (command == QLatin1String("breakdownSegmentedControlChanged")) {
        // The side chosen in the toolbar's control, which the toolbar makes anew with each set.
        if (SegmentedControl* sides = toolbar_ ? toolbar_->breakdownSegmentedControl() : nullptr)
            controller_.segmentedControlChanged(sides->selectedSegment());
    }
}

QWidget* BreakdownScreen::transactionsPane() const {
    return pane_;
}

TransactionsTableView* BreakdownScreen::transactionsView() const {
    return pane_->view();
}

void BreakdownScreen::followSavedChanges() {
    // The pane's rows come from the controller, so it recomputes before the list reloads.
    controller_.recompute();
    // The list reloads itself when its own editor closes; a change from elsewhere reloads it here, unless
    // the person is editing a row of it.
    pane_->reloadUnlessEditing();
}

void BreakdownScreen::selectPaneRowInLegend() {
    if (!controller_.isShowingTransactions())
        return;
    // A null category here means that the pane shows the uncategorized transactions, since a
    // closed pane has already returned above.
    const CategoryDL* category = controller_.currentCategory();
    for (int row = 0; row < legendModel_->rowCount(); ++row) {
        const BreakdownEntry& entry = legendModel_->entryAt(row);
        if (category ? entry.key == category->objectID() : entry.isUncategorized()) {
            // Setting the current index does not emit clicked, so this selection does not go back
            // to the controller as a choice. When no row matches, the loop ends and the selection
            // stays as the refill left it.
            legend_->setCurrentIndex(legendModel_->index(row));
            return;
        }
    }
}

void BreakdownScreen::updateFromController() {
    trail_->setTrail(controller_.breadcrumbs());
    const PieController& pie = controller_.pie();
    donut_->setSlices(pie.pieSlices());
    // The legend gets its new rows before selectPaneRowInLegend looks for the pane's category
    // among them.
    legendModel_->setPie(pie);
    selectPaneRowInLegend();
    header_->setText(pie.headerName(), pie.headerDetail());
    legendArea_->setHeaderShown(pie.isHeaderVisible());
    splitBar_->setTotals(controller_.expenseTotal(), controller_.incomeTotal());
    if (controller_.showsPlaceholder())
        top_->setCurrentWidget(controller_.showingExpense() ? noExpenseView_ : noIncomeView_);
    else
        top_->setCurrentWidget(pieArea_);
    updateToolbar();
}

void BreakdownScreen::updateToolbar() {
    if (!toolbar_)
        return;
    // Each toolbar item takes the fixed size of its control, so that the items around it do not move as
    // the period's title or the totals change length.
    if (QToolButton* picker = toolbar_->breakdownDatePicker()) {
        const QString title = controller_.periodTitle();
        // The text is set before the size is worked out, and the width is measured from the same
        // title: one that is 90 pixels wide gives a picker 128 wide.
        picker->setText(title);
        const QSize size(picker->fontMetrics().horizontalAdvance(title) + 38, picker->sizeHint().height());
        // The fixed size belongs on the widget the toolbar lays out for the action; if there is
        // none, the control itself takes it.
        QWidget* item = toolbar_->widgetForAction(toolbar_->breakdownDatePickerToolbarItem());
        (item ? item : picker)->setFixedSize(size);
    }
    if (SegmentedControl* sides = toolbar_->breakdownSegmentedControl()) {
        // The labels go in before sizeHint is read below, so that the item is sized for the new
        // totals and not the previous ones.
        sides->setLabel(0, controller_.segmentLabel(0));
        sides->setLabel(1, controller_.segmentLabel(1));
        sides->setSelectedSegment(controller_.showingExpense() ? 0 : 1);
        QWidget* item = toolbar_->widgetForAction(toolbar_->breakdownSegmentedControlItem());
        (item ? item : sides)->setFixedSize(sides->sizeHint());
    }
}

void BreakdownScreen::populatePeriodsMenu() {
    if (!toolbar_ || !toolbar_->breakdownDatePicker())
        return;
    QMenu* menu = toolbar_->breakdownDatePicker()->menu();
    menu->clear();
    // The month items show the month's name alone, as the submenu they sit in already names the
    // year.
    DLDateFormatter monthName = Date::defaultDateFormatter_DL();
    monthName.setDateFormat(QStringLiteral("MMMM"));
    for (const BreakdownPeriodMenuYear& year : controller_.periodMenu()) {
        QMenu* submenu = menu->addMenu(QString::number(year.year));
        // A submenu's title cannot be chosen itself, so the whole year is offered as its first
        // item. The year and the month are captured by value, because the loop variables are gone
        // by the time an item is triggered.
        submenu->addAction(QString::number(year.year), this,
                           [this, y = year.year] { controller_.showSelectedYear(y); });
        submenu->addSeparator();
        for (const Date& month : year.months)
            submenu->addAction(monthName.stringFromDate(month), this,
                               [this, month] { controller_.showSelectedMonth(month); });
    }
    // The toolbar may have made its controls anew, so their texts, selection and sizes are filled
    // in along with the menu.
    updateToolbar();
}

void BreakdownScreen::updatePane() {
    if (!controller_.isShowingTransactions()) {
        // Clearing the selection leaves the list's current index in place, so the arrow keys and
        // Return carry on from the same row.
        legend_->clearSelection();
        pane_->hide();
        return;
    }
    const CategoryDL* category = controller_.currentCategory();
    pane_->setTitle(category ? category->nameWithEmoji() : PieController::kUncategorized);
    pane_->open();
    // The chart keeps 300 pixels and the pane takes the rest, but at least 100: a height of 700
    // gives 300 and 400. At 350 the request is 300 and 100, more than there is, and the splitter
    // shares out the shortfall.
    const int total = split_->height();
    split_->setSizes({kPaneDividerPosition, qMax(total - kPaneDividerPosition, 100)});
}

bool BreakdownScreen::isWelcome() const {
    // isVisible also needs the ancestors to be shown, so this is false while the screen itself is
    // hidden.
    return welcome_ && welcome_->isVisible();
}

void BreakdownScreen::updateWelcome() {
    const bool dismissed = controller_.isWelcomeDismissed();
    // Dismissed without a welcome view needs no work, because the split and the trail are hidden
    // only after that view has been made. It is created on first need and kept for later showings.
    if (dismissed && welcome_) {
        welcome_->hide();
        split_->show();
        trail_->show();
    } else if (!dismissed) {
        if (!welcome_) {
            welcome_ = SecondLevelWelcomeView::instantiate(this);
            welcome_->setImage(
                welcomeIcon(), QStringLiteral("See where your\nmoney goes"),
                QStringLiteral("The Breakdown illustrates how\nand where your money comes and goes."), this,
                &BreakdownScreen::gotIt, QStringLiteral("OK, got it"), 161);
        }
        // The view lies over the screen outside its layout, so its geometry is set by hand here
        // and again in resizeEvent.
        welcome_->setGeometry(rect());
        welcome_->show();
        welcome_->raise();
        split_->hide();
        trail_->hide();
    }
}

void BreakdownScreen::gotIt() {
    // Leaves the widgets alone: hiding the welcome view is left to updateWelcome, which runs on
    // welcomeChanged.
    controller_.gotIt();
}

void BreakdownScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (welcome_)
        welcome_->setGeometry(rect());
}

void BreakdownScreen::colorPlaceholders() {
    // The window's own background, which follows the light or dark appearance.
    for (PlaceholderView* view : {noExpenseView_, noIncomeView_})
        view->setColor(palette().brush(QPalette::Window));
}

void BreakdownScreen::keyPressEvent(QKeyEvent* event) {
    // Escape reaches here when the focused legend, chart or list has no use for it (an open editor has).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        controller_.isShowingTransactions()) {
        // Closing the pane hides its list, which may hold the focus. The legend takes it, so the
        // keyboard stays in the screen. With no pane open, Escape goes on to the base class like
        // other keys.
        controller_.collapseTransactionPane();
        legend_->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BreakdownScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The placeholders were given a brush taken from the old palette, so they need it again after
    // a change of appearance.
    if (event->type() == QEvent::PaletteChange)
        colorPlaceholders();
}

void BreakdownScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The welcome view may have been dismissed since the screen was last shown.
    updateWelcome();
}

void BreakdownScreen::print() {
    BreakdownPrintSheet::run(controller_, window());
}

void BreakdownScreen::exportCSV() {
    // With the pane open, its transactions are exported; without a record, the categories of the
    // side shown are exported instead.
    if (const auto record = controller_.transactionsForExport()) {
        BreakdownCsvExport::saveWithPanel(BreakdownCsvExport::transactionsCsv(*record),
                                          BreakdownCsvExport::suggestedTransactionsFileName(*record),
                                          window());
        return;
    }
    const BreakdownPrintContent content = controller_.ungroupedBreakdownForPrint();
    const bool expense = controller_.showingExpense();
    // The two calls take the side in opposite senses: categoryCsv gets true for income, the file
    // name gets true for expenses. With income shown they receive true and false.
    BreakdownCsvExport::saveWithPanel(
        BreakdownCsvExport::categoryCsv(expense ? content.expense : content.income, !expense, context_),
        BreakdownCsvExport::suggestedCategoryFileName(content.title, expense), window());
}
