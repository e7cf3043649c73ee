/*
 * Shows a list view over the series model in a popup frame, sized to its rows and placed under an
 * anchor widget. Both showAt and updatePositionIfShown go through place, which measures the rows
 * afresh, so a change of rows or anchor takes effect only when one of them is called. The model is
 * held by reference and not owned, so it must outlive the popover.
 */
#include "reports/trends/LegendPopoverController.h"

#include "reports/trends/ColorCheckboxCell.h"
#include "reports/trends/TrendsSeriesModel.h"

#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

LegendPopoverController::LegendPopoverController(TrendsSeriesModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup), model_(model), tableView_(new QListView(this)) {
    setObjectName(QStringLiteral("legendPopover"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(tableView_);
    tableView_->setModel(&model_);
    // A view does not own its delegate, so the parent is what gets it deleted.
    tableView_->setItemDelegate(new ColorCheckboxCell(tableView_));
    tableView_->setFrameShape(QFrame::NoFrame);
    tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Header and series rows differ in height, so the view may not reuse one row's size for the
    // rest.
    tableView_->setUniformItemSizes(false);
    tableView_->viewport()->setAutoFillBackground(false);
}

void LegendPopoverController::showAt(QWidget* anchor) {
    place(anchor);
    show();
    raise();
    activateWindow();
    // The list takes the focus so that Space and the arrow keys reach its rows at once.
    tableView_->setFocus();
}

void LegendPopoverController::updatePositionIfShown(QWidget* anchor) {
    if (isVisible())
        place(anchor);
}

void LegendPopoverController::place(QWidget* anchor) {
    int width = 0;
    int height = 0;
    int rows = 0;
    // Every row counts towards the width, so scrolling brings up no wider title, but only the
    // first kMaximumVisibleRows add height.
    for (int row = 0; row < model_.rowCount(); ++row) {
        const QSize hint = tableView_->sizeHintForIndex(model_.index(row));
        width = std::max(width, hint.width());
        if (rows++ < kMaximumVisibleRows)
            height += hint.height();
    }
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // From the fifteenth row on the list scrolls, and the bar's width is added so that it takes no
    // room from the titles.
    const int scrollBar =
        rows > kMaximumVisibleRows ? tableView_->verticalScrollBar()->sizeHint().width() : 0;
    resize(std::max(180, width + scrollBar) + margins.left() + margins.right(),
           height + margins.top() + margins.bottom() + 2);
    if (!anchor)
        return;
    // Centred under the anchor's rightmost 36 pixels, kept on the screen.
    const QPoint anchorPoint =
        anchor->mapToGlobal(QPoint(anchor->width() - kAnchorWidth / 2, anchor->height()));
    // The plain name width is the local row width here; this->width() is the whole popover after
    // the resize. Under an anchor 300 wide, a popover 200 wide starts 282 - 100 = 182 from the
    // anchor's left.
    QPoint topLeft(anchorPoint.x() - this->width() / 2, anchorPoint.y() + 2);
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // std::clamp needs a lower bound no greater than the upper one, so the inner max covers a
        // popover wider than the screen, which then starts at the left edge.
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() - this->width())));
    }
    move(topLeft);
}
