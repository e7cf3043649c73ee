/*
 * Extends a tree view with a needle drawn across all rows and turns mouse and keyboard input into
 * signals for the screen to act on. Model changes lead to measureAmounts(), whose width feeds
 * barRect(); the needle and the hover point are both derived from that rectangle, so they share
 * one scale. Clicks and keys end in rowClicked, while pointer moves end in barHovered or
 * hoverEnded. The view changes no data itself.
 */
#include "planning/budget/BudgetOutlineView.h"

#include "planning/budget/BudgetBarGeometry.h"
#include "planning/budget/BudgetOutlineModel.h"
#include "platform/foundation/Decimal.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <functional>

BudgetOutlineView::BudgetOutlineView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("budgetOutline"));
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::NoFrame);
    // Scrolling moves the rows under a pointer that stays still, so what was hovered no longer
    // holds.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit hoverEnded(); });
}

void BudgetOutlineView::setNeedle(bool shouldDraw, float elapsedShare) {
    shouldDrawNeedle_ = shouldDraw;
    needlePercentage_ = elapsedShare;
    viewport()->update();
}

QRectF BudgetOutlineView::needleRect() const {
    QAbstractItemModel* rows = model();
    // The empty rectangle tells paintEvent() to draw nothing.
    if (!shouldDrawNeedle_ || rows == nullptr || rows->rowCount() == 0)
        return {};
    // Every row's bar has the geometry of the first row's, which gives the needle its scale.
    const QRectF bar = barRect(rows->index(0, BudgetOutlineModel::ActualColumn));
    // Finds the lowest row on display: starting at the last top-level row, it steps into the last
    // child for as long as the row is expanded. With a closed last group, the group's own row is
    // the end.
    QModelIndex last = rows->index(rows->rowCount() - 1, 0);
    while (isExpanded(last) && rows->rowCount(last) > 0)
        last = rows->index(rows->rowCount(last) - 1, 0, last);
    // QRect::bottom() is the last pixel inside the row, hence the 1 added. The needle stops at the
    // viewport's edge when the rows run past it.
    const qreal bottom = std::min<qreal>(visualRect(last).bottom() + 1, viewport()->height());
    return BudgetBarGeometry::needleRect(bar.left(), bar.width(), needlePercentage_, bottom);
}

void BudgetOutlineView::setModel(QAbstractItemModel* rows) {
    // The old model must no longer trigger measuring here once it has been replaced.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QTreeView::setModel(rows);
    if (!rows)
        return;
    connect(rows, &QAbstractItemModel::modelReset, this, &BudgetOutlineView::measureAmounts);
    connect(rows, &QAbstractItemModel::layoutChanged, this, &BudgetOutlineView::measureAmounts);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &BudgetOutlineView::measureAmounts);
    connect(rows, &QAbstractItemModel::dataChanged, this, &BudgetOutlineView::measureAmounts);
    measureAmounts();
}

// Finds the widest amount text in the whole tree, closed groups included, so that opening a group
// does not shift the bars. It walks recursively from the invisible root.
void BudgetOutlineView::measureAmounts() {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int row = 0; row < model()->rowCount(parent); ++row) {
            const QModelIndex index = model()->index(row, BudgetOutlineModel::ActualColumn, parent);
            widest = std::max(widest, metrics.horizontalAdvance(index.data().toString()));
            // Children hang on column 0, so asking with the amount's own index would find none.
            visit(index.siblingAtColumn(0));
        }
    };
    visit(QModelIndex());
    const qreal measured = std::ceil(widest);
    // Equal widths need no repaint from here, which keeps frequent data changes cheap.
    if (measured != amountWidth_) {
        amountWidth_ = measured;
        viewport()->update();
    }
}

QRectF BudgetOutlineView::barRect(const QModelIndex& index) const {
    // An index from any column will do, since the sibling in the amount column is used.
    return BudgetBarGeometry::barRect(visualRect(index.siblingAtColumn(BudgetOutlineModel::ActualColumn)),
                                      amountWidth_);
}

// Gives the middle of the filled part, not of the whole bar: with the bar starting at 100 and a
// fill 40 wide, x is 120.
QPointF BudgetOutlineView::barFillCenter(const QModelIndex& index) const {
    const QModelIndex cell = index.siblingAtColumn(BudgetOutlineModel::ActualColumn);
    const QRectF bar = barRect(cell);
    const qreal share =
        BudgetBarGeometry::percentageToFill(cell.data(BudgetOutlineModel::ActualRole).value<Decimal>(),
                                            cell.data(BudgetOutlineModel::LimitRole).value<Decimal>());
    const qreal width = BudgetBarGeometry::fillWidth(share, bar.width(), bar.height());
    return {bar.left() + width / 2, bar.center().y()};
}

void BudgetOutlineView::paintEvent(QPaintEvent* event) {
    // The rows are painted first so that the needle lies on top of them.
    QTreeView::paintEvent(event);
    const QRectF needle = needleRect();
    if (needle.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kNeedleColor);
    painter.drawEllipse(QRectF(needle.left(), needle.top(), BudgetBarGeometry::kNeedleWidth,
                               BudgetBarGeometry::kNeedleWidth));
    // The line below the round head starts 11 units down and is shortened by the same 11, so it
    // ends at the bottom of the needle's rectangle.
    painter.fillRect(QRectF(needle.left() + 4.5, needle.top() + 11, 1, needle.height() - 11), kNeedleColor);
}

void BudgetOutlineView::mousePressEvent(QMouseEvent* event) {
    // Clicks neither select nor expand by themselves: the screen decides what a click does.
    if (event->button() != Qt::LeftButton) {
        // An ignored event goes on to the parent widget.
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    // The column comes from the header, so it is known even below the last row, where the index is
    // invalid. rowClicked is sent in that case too, and receivers must check the index.
    int column = header()->logicalIndexAt(event->position().toPoint().x());
    // The current row is what the keys act on later; a click on empty space leaves it as it was.
    if (index.isValid())
        setCurrentIndex(index.siblingAtColumn(BudgetOutlineModel::CategoryColumn));
    setFocus(Qt::MouseFocusReason);
    emit rowClicked(index, column);
    event->accept();
}

void BudgetOutlineView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class is not called, so it cannot add a click action of its own on release.
    event->accept();
}

void BudgetOutlineView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is two clicks; the second acts as a click of its own.
    mousePressEvent(event);
}

void BudgetOutlineView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    // The whole cell counts as the bar, including its amount text, and the signal is repeated with
    // each move inside it.
    if (index.isValid() && index.column() == BudgetOutlineModel::ActualColumn) {
        emit barHovered(index, barFillCenter(index));
        return;
    }
    emit hoverEnded();
}

void BudgetOutlineView::leaveEvent(QEvent* event) {
    QTreeView::leaveEvent(event);
    // No move event follows once the pointer has left, so the hover is ended here.
    emit hoverEnded();
}

void BudgetOutlineView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Return acts as a click on the row's name (the limit editor, or a group opening), Space as a
    // click on its bar (the row's transactions).
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit rowClicked(current, BudgetOutlineModel::CategoryColumn);
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_Space) {
        emit rowClicked(current, BudgetOutlineModel::ActualColumn);
        return;
    }
    // Other keys, such as the arrows, keep the tree's usual behaviour, as do Return and Space
    // while there is no current row.
    QTreeView::keyPressEvent(event);
}
