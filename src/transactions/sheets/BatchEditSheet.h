#pragma once

#include "transactions/sheets/BatchEditController.h"
#include "transactions/sheets/SheetFrame.h"

class AmountField;
class CategoryField;
class DLDatePicker;
class PayeeCompleter;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TransactionsTableController;

// The sheet that edits two or more selected transactions of a list at once. Each of amount, date, payee,
// notes, category and flag shows the value all of them share (an empty field, or a blank date, where they
// differ) beside a check box; changing a field ticks its box, and Save applies the ticked fields to every
// selected transaction, then saves. The flag offers "Pending" only for transactions the user entered and
// "New" only for bank lines. Return saves, except once the category is being typed: from then on until
// the next opening Return only ends the category's typing. One sheet per list, made on first use.
class BatchEditSheet : public SheetFrame {
    Q_OBJECT
public:
    BatchEditSheet(TransactionsTableController& parentController, QWidget* parent = nullptr);

    // Takes the list's selection, shows its common values, clears every box.
    void showSheet();

    QCheckBox* amountCheckBox() const { return amountCheckBox_; }
    AmountField* amountField() const { return amountField_; }
    QCheckBox* dateCheckBox() const { return dateCheckBox_; }
    DLDatePicker* datePicker() const { return datePicker_; }
    QCheckBox* titleCheckBox() const { return titleCheckBox_; }
    QLineEdit* titleField() const { return titleField_; }
    QCheckBox* notesCheckBox() const { return notesCheckBox_; }
    QLineEdit* notesField() const { return notesField_; }
    QCheckBox* categoryCheckBox() const { return categoryCheckBox_; }
    CategoryField* categoryField() const { return categoryField_; }
    QCheckBox* flagCheckBox() const { return flagCheckBox_; }
    QComboBox* flagPopUpButton() const { return flagPopUpButton_; }

private:
    void confirm();
    void dateCheckboxChanged();
    void showDate(const std::optional<Date>& day);
    void payeeAccepted(const QString& payee);

    TransactionsTableController& parentController_;
    BatchEditController controller_;
    QCheckBox* amountCheckBox_;
    AmountField* amountField_;
    QCheckBox* dateCheckBox_;
    DLDatePicker* datePicker_;
    QCheckBox* titleCheckBox_;
    QLineEdit* titleField_;
    QCheckBox* notesCheckBox_;
    QLineEdit* notesField_;
    QCheckBox* categoryCheckBox_;
    CategoryField* categoryField_;
    QCheckBox* flagCheckBox_;
    QComboBox* flagPopUpButton_;
    PayeeCompleter* payeeCompleter_;
    bool filling_ = false;
};
