#pragma once

#include "shell/CommandResponder.h"

#include <QWidget>

class BatchEditSheet;
class EditViewController;
class QLabel;
class TransactionsTable;
class TransactionsTableController;

// The view of a transactions list: the table over its controller's model and selection, the empty-list
// label, and the inline editor as a panel inside the table's viewport over the edited row, whose height the
// row takes so that the rows below move down. Wiring only: the controller decides.
//
// It answers the list's commands, from the menus and from its own context menu alike: "editTransaction"
// and "delete" with rows selected, "toggleTransactionFlag" (retitled for the one selected row),
// "matchTransactions", and "newScheduledFromTransaction" with exactly one row selected.
// The editor's own fields keep Delete.
class TransactionsTableView : public QWidget, public CommandResponder {
    Q_OBJECT
public:
    explicit TransactionsTableView(TransactionsTableController& controller, QWidget* parent = nullptr);

    TransactionsTableController& controller() const { return controller_; }

    // CommandResponder
    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;
    // The commands of the context menu, in its order (empty: a separator).
    static const QStringList& contextCommands();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showEmptyMessageIfNeeded();
    void updateRowHeights(int first, int last);
    void fitRowsWhoseValuesWereRead(int first, int last);
    void readRowsInSight();
    void placeEditor();
    void showContextMenu(const QPoint& position);
    void applyBalanceColumn(bool showing);
    void showBatchEditSheet();

    TransactionsTableController& controller_;
    TransactionsTable* table_;
    EditViewController* editor_;
    QLabel* emptyLabel_;
    int editedSectionRow_ = -1;
    bool readingRowsInSight_ = false;
    // Made the first time two or more rows are edited at once.
    BatchEditSheet* batchEditSheet_ = nullptr;
};
