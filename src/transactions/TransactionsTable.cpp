#include "transactions/TransactionsTable.h"

#include "transactions/TransactionCellDelegate.h"
#include "transactions/TransactionListModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

TransactionsTable::TransactionsTable(QWidget* parent)
    : QTableView(parent), delegate_(new TransactionCellDelegate(this)) {
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setTabKeyNavigation(false); // Tab moves between the editor's fields, not between cells
    setWordWrap(false);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
}

void TransactionsTable::setMouseOverFlag(int row) {
    if (row == mouseOverFlag_)
        return;
    const int previous = mouseOverFlag_;
    mouseOverFlag_ = row;
    delegate_->setHoverFlagRow(row);
    if (!model())
        return;
    for (const int changed : {previous, row})
        if (changed >= 0)
            viewport()->update(visualRect(model()->index(changed, TransactionListModel::FlagColumn)));
}

void TransactionsTable::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setMouseOverFlag(index.isValid() && index.column() == TransactionListModel::FlagColumn ? index.row()
                                                                                           : -1);
    QTableView::mouseMoveEvent(event);
}

void TransactionsTable::leaveEvent(QEvent* event) {
    setMouseOverFlag(-1);
    QTableView::leaveEvent(event);
}

void TransactionsTable::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() &&
        index.column() == TransactionListModel::FlagColumn) {
        setMouseOverFlag(index.row());
        emit flagClicked(index.row()); // neither selects nor starts a drag
        return;
    }
    QTableView::mousePressEvent(event);
}

void TransactionsTable::startDrag(Qt::DropActions supportedActions) {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    emit dragWillStart(rows);
    QTableView::startDrag(supportedActions); // returns when the drag is over
    emit dragEnded();
}

void TransactionsTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == TransactionListModel::FlagColumn)
        return;
    if (!index.isValid())
        return;
    if (!selectionModel()->isRowSelected(index.row(), {}))
        selectRow(index.row());
    emit editRequested();
}

void TransactionsTable::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editRequested();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        emit deleteRequested();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void TransactionsTable::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}
