#include "transactions/TransactionsTable.h"

#include "transactions/TransactionCellDelegate.h"
#include "transactions/TransactionListModel.h"
#include "widgets/ActivationRepaint.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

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
    ActivationRepaint::skipForHeader(*horizontalHeader());
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TransactionsTable::readOlderRowsNearTheEnd);
    // The table's own answer to a column's new width draws the columns again on the next turn of the loop;
    // before the rows were ever drawn (the widths the window is laid out with as it shows), that drawing
    // would come right after the first one.
    if (disconnect(horizontalHeader(), SIGNAL(sectionResized(int, int, int)), this,
                   SLOT(columnResized(int, int, int))))
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                &TransactionsTable::followColumnWidths);
}

void TransactionsTable::followColumnWidths(int column, int oldWidth, int newWidth) {
    if (drawn_) {
        columnResized(column, oldWidth, newWidth);
        return;
    }
    updateGeometries();
}

bool TransactionsTable::viewportEvent(QEvent* event) {
    // The item view's own handling of the window's activation would only draw every row again; the
    // viewport still hears of it.
    if (ActivationRepaint::leavesLookAsIs(*this, *event))
        return QAbstractScrollArea::viewportEvent(event);
    return QTableView::viewportEvent(event);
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
    // A plain click on one of several selected rows selects it alone; should it be the first click of a
    // double click, the double click edits the rows that were selected (kept through its second press).
    const bool plainClick =
        event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && index.isValid();
    if (plainClick && selectionModel()->isRowSelected(index.row(), {}) && selectedRowCount() >= 2)
        selectionBeforeClick_ = selectionModel()->selection();
    else if (!plainClick || !selectionBeforeClick_.contains(index))
        selectionBeforeClick_ = {};
    QTableView::mousePressEvent(event);
}

int TransactionsTable::selectedRowCount() const {
    int rows = 0;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        rows += range.height();
    return rows;
}

void TransactionsTable::startDrag(Qt::DropActions) {
    const QModelIndexList selected = selectionModel()->selectedRows();
    QMimeData* data = model() && !selected.isEmpty() ? model()->mimeData(selected) : nullptr;
    if (data == nullptr)
        return;
    QList<int> rows;
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    emit dragWillStart(rows);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect first(0, rowViewportPosition(rows.first()), viewport()->width(), rowHeight(rows.first()));
    drag->setPixmap(viewport()->grab(first));
    drag->setHotSpot(QPoint(first.width() / 2, first.height() / 2));
    // The drop target picks: an account takes a move, Scheduled a copy. Nothing leaves this list here;
    // a move is made (and the list told) by the target once it is confirmed.
    drag->exec(kDragActions, Qt::MoveAction); // returns when the drag is over
    emit dragEnded();
}

void TransactionsTable::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.column() == TransactionListModel::FlagColumn)
        return;
    if (!index.isValid())
        return;
    if (selectionBeforeClick_.contains(index))
        selectionModel()->select(selectionBeforeClick_, QItemSelectionModel::ClearAndSelect);
    else if (!selectionModel()->isRowSelected(index.row(), {}))
        selectRow(index.row());
    selectionBeforeClick_ = {};
    emit editRequested();
}

void TransactionsTable::finishLoading() {
    if (auto* list = qobject_cast<TransactionListModel*>(model()))
        list->finishLoading();
}

void TransactionsTable::readOlderRowsNearTheEnd() {
    auto* list = qobject_cast<TransactionListModel*>(model());
    // A hidden table's range is not yet that of its window.
    if (!list || list->isWhole() || !isVisible())
        return;
    // Two screenfuls ahead: read off the main thread meanwhile, they are in before the end is reached.
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() - bar->value() <= 2 * bar->pageStep())
        list->readOlderRows();
}

void TransactionsTable::updateGeometries() {
    QTableView::updateGeometries();
    // Rows removed, a window made taller, or a list whose newest days fill little of it bring the end of
    // the rows shown near without a scroll.
    readOlderRowsNearTheEnd();
}

void TransactionsTable::keepCurrentRowInSight() {
    if (!currentIndex().isValid())
        return;
    updateGeometries();
    scrollTo(currentIndex());
}

void TransactionsTable::selectAll() {
    finishLoading();
    QTableView::selectAll();
}

QModelIndex TransactionsTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction == MoveEnd)
        finishLoading();
    // Rows are chosen whole: Home and End go to the first and last row, as Ctrl+Home and Ctrl+End do,
    // not to the first and last column of the row.
    if (cursorAction == MoveHome || cursorAction == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void TransactionsTable::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit editRequested();
        return;
    case Qt::Key_Down:
        // With no row selected, Down selects the row that carries the focus frame (the first at the
        // start), not the one after it.
        if (event->modifiers() == Qt::NoModifier && selectionModel() != nullptr &&
            !selectionModel()->hasSelection() && model() != nullptr && model()->rowCount() > 0) {
            const QModelIndex current = currentIndex();
            const QModelIndex framed = current.isValid() ? current : model()->index(0, 0);
            selectionModel()->setCurrentIndex(framed, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
            scrollTo(framed);
            return;
        }
        QTableView::keyPressEvent(event);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Only the table's own: a key a field of the inline editor left unused must not delete the row
        // being edited.
        if (hasFocus())
            emit deleteRequested();
        else
            event->ignore();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void TransactionsTable::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

QRect TransactionsTable::rowRect(int row) const {
    return {0, rowViewportPosition(row), viewport()->width(), rowHeight(row)};
}

void TransactionsTable::updateRow(int row) {
    if (row >= 0)
        viewport()->update(rowRect(row));
}

void TransactionsTable::paintEvent(QPaintEvent* event) {
    drawn_ = true;
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // The style marks only the current cell, a corner of the row at best: the row is framed whole, in the
    // selection's colour, or in its text's colour on a selected row.
    const QRect row = rowRect(current.row()).adjusted(1, 1, -2, -2);
    if (!row.intersects(event->rect()))
        return;
    QPainter painter(viewport());
    const bool selected = selectionModel() && selectionModel()->isRowSelected(current.row(), {});
    QPen pen(palette().color(selected ? QPalette::HighlightedText : QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(row.adjusted(1, 1, 0, 0));
}

void TransactionsTable::focusInEvent(QFocusEvent* event) {
    // Qt's item views draw their whole list again as they take the focus, which the window's activation
    // gives the list at every start; what looks different with the focus is only the current row (its
    // focus frame) and the list's frame. As the views do, a list reached by keyboard has a current row.
    if (!currentIndex().isValid() && model() != nullptr && model()->rowCount() > 0 &&
        selectionModel() != nullptr && event->reason() != Qt::MouseFocusReason)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    updateRow(currentIndex().row());
    // The frame's own ring only: the header and the scroll bars inside it look the same either way.
    update(QRegion(rect()) - QRegion(contentsRect()));
    event->accept();
}

void TransactionsTable::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    updateRow(currentIndex().row());
}

void TransactionsTable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (previous.isValid())
        updateRow(previous.row());
    if (current.isValid())
        updateRow(current.row());
}
