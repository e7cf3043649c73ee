#pragma once

#include "transactions/sheets/SheetFrame.h"
#include "transactions/sheets/TransferController.h"

class AppController;
class CategoryField;
class CurrencyField;
class DLDatePicker;
class QComboBox;
class QLabel;
class QLineEdit;

// The transfer sheet: moves an amount from the account shown to another account on a date, with a payee
// and a category, prefilled from the last transfer and from the last one to the chosen destination. The
// amount is typed positive, in the source's currency; a destination in another currency receives it
// converted. Transfer records both sides, saves and refreshes every screen. With no other account there
// is nothing to transfer to, and the sheet says so.
class TransferSheet : public SheetFrame {
    Q_OBJECT
public:
    static inline const QString kNoDestinationMessage =
        QStringLiteral("There is no other account to transfer to. Add an account first.");

    explicit TransferSheet(AppController& app, QWidget* parent = nullptr);

    // Opens the sheet on the main window for the account, which must be the one shown.
    void showSheet(Account* source);

    CurrencyField* currencyField() const { return currencyField_; }
    QComboBox* toAccountPopUp() const { return toAccountPopUp_; }
    CategoryField* categoryField() const { return categoryField_; }
    QLineEdit* titleField() const { return titleField_; }
    DLDatePicker* datePicker() const { return datePicker_; }

private:
    void apply(const TransferFields& fields);
    void toAccountChanged();
    void transfer();
    Account* chosenDestination() const;

    AppController& app_;
    TransferController controller_;
    CurrencyField* currencyField_;
    QComboBox* toAccountPopUp_;
    DLDatePicker* datePicker_;
    QLineEdit* titleField_;
    CategoryField* categoryField_;
    QLabel* noDestinationLabel_;
};
