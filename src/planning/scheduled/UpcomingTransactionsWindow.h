#pragma once

#include "planning/scheduled/UpcomingTransactionsController.h"

#include <QDialog>

class Account;
class QLabel;
class QPushButton;
class QTableView;
class UpcomingTransactionsModel;

// The projection sheet on the main window: its heading ("Projection for ..."), the occurrences of the
// next 36 months with their running balances, and a Close button. A double-click on an occurrence (or
// Return on the selected one) closes the sheet and shows its scheduled item on the scheduled screen.
class UpcomingTransactionsWindow : public QDialog {
    Q_OBJECT
public:
    UpcomingTransactionsWindow(ObjectContext& context, QWidget* parentWindow);

    // The View menu's command: the projection for the account selected in the sidebar, or for all accounts
    // when the selection is no account. The window is made once, on first use, and kept.
    static void showUpcomingTransactions();
    static UpcomingTransactionsWindow* shared();

    void showForAccount(Account* account);
    // Closes the sheet, then reveals the item of the selected row (nothing without a selected row).
    void showScheduledTransaction();
    void close();

    UpcomingTransactionsModel* model() const { return model_; }
    QTableView* tableView() const { return tableView_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    UpcomingTransactionsController controller_;
    UpcomingTransactionsModel* model_;
    QTableView* tableView_;
    QLabel* title_;
    QPushButton* closeButton_;
};
