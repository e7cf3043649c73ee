#pragma once

#include "transactions/print/TransactionPrintController.h"

#include <QDialog>

class DLDatePicker;
class QRadioButton;

// The print sheet of a transactions list: the four options (the accounts summary only outside the simple
// layout), the two days of the range (enabled while the range is chosen), Print and Cancel. Print ends the
// sheet with 1 and opens the desktop's print panel on the window; Cancel (or Escape) ends it with 0. A
// range holding no transaction is refused with an alert and the sheet stays open.
class TransactionPrintSheet : public QDialog {
    Q_OBJECT
public:
    TransactionPrintSheet(TransactionsTableController& list, const QString& title, bool simple,
                          bool showBalance, QWidget* parent = nullptr);

    // The shell's print command on a list: the alert "There are no transactions to print." for an empty
    // list, else the sheet begun on the window (one at a time; it deletes itself when it ends).
    static TransactionPrintSheet* showForList(TransactionsTableController& list, const QString& title,
                                              bool simple, QWidget* window);

    QRadioButton* allTransactionsRadioButton() const { return allTransactions_; }
    QRadioButton* dateRangeRadioButton() const { return dateRange_; }
    QRadioButton* selectedTransactionsRadioButton() const { return selectedTransactions_; }
    QRadioButton* accountSummaryRadioButton() const { return accountSummary_; }

    void confirm();

private:
    void selectRadioButton(TransactionPrintController::Option option);
    void updateControls();

    TransactionPrintController controller_;
    ObjectContext& context_;
    QRadioButton* allTransactions_;
    QRadioButton* dateRange_;
    QRadioButton* selectedTransactions_;
    QRadioButton* accountSummary_;
    DLDatePicker* fromPicker_;
    DLDatePicker* toPicker_;
};
