#pragma once

#include "planning/budget/BudgetPeriodFields.h"

#include <QDialog>

class Budget;
class DLDatePicker;
class ModalTitleView;
class QLineEdit;
class QPushButton;

// The sheet of a budget's name, start day and months, which the new-budget, next-period and settings
// sheets share. Confirming refuses a period of less than one month with an alert on the sheet, which
// stays open; otherwise the sheet ends with 1 (cancel: 0).
class BudgetPeriodSheet : public QDialog {
    Q_OBJECT
public:
    BudgetPeriodSheet(const QString& title, const QString& confirmTitle, QWidget* parent = nullptr);

    void setFields(const BudgetPeriodFields& fields);
    // The months field's whole number (0 when it holds none).
    BudgetPeriodFields fields() const;
    void confirm();

    ModalTitleView* titleView() const { return titleView_; }
    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* monthsField() const { return monthsField_; }
    // The months shown as a value, not a field: no frame, no focus, the window's background.
    void showMonthsReadOnly();
    DLDatePicker* startDateField() const { return startDateField_; }
    QPushButton* confirmButton() const { return confirmButton_; }
    // A button on the left of the others (the new-budget sheet's help); hidden unless used.
    QPushButton* extraButton() const { return extraButton_; }

    // Saves, reloads the sidebar and selects the budget there, which shows it.
    static void saveAndSelectInSidebar(Budget* budget);

private:
    ModalTitleView* titleView_;
    QLineEdit* nameField_;
    QLineEdit* monthsField_;
    DLDatePicker* startDateField_;
    QPushButton* confirmButton_;
    QPushButton* cancelButton_;
    QPushButton* extraButton_;
};
