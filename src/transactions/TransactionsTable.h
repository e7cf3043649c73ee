#pragma once

#include <QItemSelection>
#include <QTableView>

class TransactionCellDelegate;

// The table of a transactions list: whole rows, several selectable; a click on a row's flag toggles the flag
// without selecting; Return and a double click ask to edit, Delete to delete; a context menu carries the row
// commands. The list controller decides; the table only reports. While the table has the focus, the current
// row (where the arrows move, selected or not) is framed whole. A long list's older rows are asked for as
// the person scrolls toward the end of the rows shown, so that they are in before the end is reached.
class TransactionsTable : public QTableView {
    Q_OBJECT
public:
    // What a drag of rows offers its target: moving the transactions to an account, or copying one into a
    // new scheduled item.
    static constexpr Qt::DropActions kDragActions = Qt::CopyAction | Qt::MoveAction;

    explicit TransactionsTable(QWidget* parent = nullptr);

    int mouseOverFlag() const { return mouseOverFlag_; }
    // Scrolls the current row into sight after rows changed height: the scroll range is brought up to
    // date first, which the view otherwise does a moment later.
    void keepCurrentRowInSight();

public slots:
    // The whole list, once its older rows have arrived.
    void selectAll() override;

signals:
    void flagClicked(int row);
    void editRequested();
    void deleteRequested();
    void contextMenuRequested(const QPoint& globalPosition);
    // A drag of the selected rows begins; it has ended (dropped or not).
    void dragWillStart(const QList<int>& rows);
    void dragEnded();

protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void updateGeometries() override;
    // The end of the list is its last row, once its older rows have arrived.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void setMouseOverFlag(int row);
    void followColumnWidths(int column, int oldWidth, int newWidth);
    void finishLoading();
    void readOlderRowsNearTheEnd();
    QRect rowRect(int row) const;
    void updateRow(int row);
    int selectedRowCount() const;

    TransactionCellDelegate* delegate_;
    int mouseOverFlag_ = -1;
    bool drawn_ = false;
    QItemSelection selectionBeforeClick_;
};
