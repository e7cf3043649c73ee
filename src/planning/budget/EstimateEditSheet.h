#pragma once

#include "platform/data/ObjectID.h"

#include <QDialog>

#include <functional>

class AmountField;
class BudgetController;
class CurrencyField;
class ModalTitleView;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The category limit editor: one limit's amount for the whole period or per month, and its note. Saving
// writes the limit and hands the edit to the budget screen; cancelling writes nothing.
class EstimateEditSheet : public QDialog {
    Q_OBJECT
public:
    explicit EstimateEditSheet(BudgetController& budgetController, QWidget* parent = nullptr);

    // Fills the fields from the limit; false when it is gone.
    bool setupForLimit(const ObjectID& limitID);

    ModalTitleView* titleView() const { return titleView_; }
    AmountField* estimateField() const;
    QComboBox* estimateTypePopup() const { return estimateTypePopup_; }
    QPlainTextEdit* notesField() const { return notesField_; }
    QPushButton* saveButton() const { return saveButton_; }
    bool monthlySelected() const { return monthlySelected_; }

    void save();
    void estimateTypeChanged();

private:
    BudgetController& budgetController_;
    ObjectID limitID_;
    qint64 months_ = 1;
    bool monthlySelected_ = false;
    ModalTitleView* titleView_;
    CurrencyField* estimateCurrencyField_;
    QComboBox* estimateTypePopup_;
    QPlainTextEdit* notesField_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
};
