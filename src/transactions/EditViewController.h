#pragma once

#include "platform/foundation/Decimal.h"
#include "transactions/TransactionEditorPanel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class Account;
class CategoryDL;
class CategoryField;
class CurrencyField;
class DLDatePicker;
class ObjectContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class PayeeCompleter;
class SplitRowController;
class TransactionsTableController;

// The inline editor: a panel over the edited row of a transactions list with the date, check number,
// payee, amount, notes and either one category or several split lines; for bank lines the bank's own
// title and day, and for matched ones Undo Match. Everything typed stays in the fields until the edit ends:
// Return writes the fields back and saves, Escape discards (a transaction just added is removed). The payee
// completes from earlier payees; accepting one fills in its most used category when none is chosen and,
// while adding in the list of all accounts, its most used account unless one was picked in the account
// pop-up. The panel changes only its own height.
class EditViewController : public QWidget, public TransactionEditorPanel {
    Q_OBJECT
public:
    EditViewController(TransactionsTableController& parentController, QWidget* parent = nullptr);
    ~EditViewController() override;

    // TransactionEditorPanel
    void setTransaction(Transaction* transaction) override { transaction_ = transaction; }
    Transaction* transaction() const override { return transaction_; }
    void setup(bool isAdd) override;
    bool isAdd() const override { return isAdd_; }
    void writeFieldsToTransaction() override;
    void showPanel() override;
    void hidePanel() override;

    bool isShowingSplits() const { return isShowingSplits_; }
    const QList<SplitRowController*>& rowControllers() const { return rows_; }
    // The amount in the main field less the split lines; zero when they add up.
    Decimal remainder() const;
    Account* chosenAccount() const;

    // Split lines (the split button, a line's + and - buttons).
    void split();
    void addSplitRow();
    void removeSplitRow(SplitRowController* row);
    void updateSplitsView();

    // Return and Escape.
    void saveAndClose();
    void cancelOperation();

    // The widgets, for the list's layout and its tests; asking for one makes the fields if not yet made.
    QLineEdit* titleField() { return withFields().titleField_; }
    CurrencyField* currencyField() { return withFields().currencyField_; }
    CategoryField* singleCategoryField() { return withFields().singleCategoryField_; }
    QLineEdit* notesField() { return withFields().notesField_; }
    QLineEdit* checkNumberField() { return withFields().checkNumberField_; }
    DLDatePicker* datePicker() { return withFields().datePicker_; }
    QComboBox* accountPopup() { return withFields().accountPopup_; }
    QPushButton* undoMatchButton() { return withFields().undoMatchButton_; }

    // The advanced area (the bank's line, the account in the list of all accounts), folded at each opening.
    void showAdvanced();
    void hideAdvanced();
    bool advancedViewIsShown() const;

signals:
    void heightChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ensureFields();
    EditViewController& withFields() {
        ensureFields();
        return *this;
    }
    void buildFields();
    void merge();
    void setupKeyLoop();
    void amountChanged();
    void payeeAccepted(const QString& payee);
    void accountChosen();
    void showCurrency(const QString& code);
    void layOutBankRows();
    void fitHeight();

    TransactionsTableController& parentController_;
    ObjectContext& context_;
    Transaction* transaction_ = nullptr;
    bool isAdd_ = false;
    bool choosesAccount_ = false;
    // Set once the person picks in the account pop-up; from then on a completed payee leaves it alone.
    bool accountPickedByHand_ = false;
    bool isShowingSplits_ = false;
    CategoryDL* currentCategory_ = nullptr;
    QList<SplitRowController*> rows_;
    QList<QPointer<QWidget>> keyLoop_;
    PayeeCompleter* payeeCompleter_ = nullptr;

    DLDatePicker* datePicker_ = nullptr;
    QLineEdit* checkNumberField_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    CurrencyField* currencyField_ = nullptr;
    QLineEdit* notesField_ = nullptr;
    CategoryField* singleCategoryField_ = nullptr;
    QPushButton* splitButton_ = nullptr;
    QWidget* categoryView_ = nullptr;
    QWidget* splitsView_ = nullptr;
    QVBoxLayout* splitsLayout_ = nullptr;
    QLabel* remainderField_ = nullptr;
    QWidget* accountRow_ = nullptr;
    QComboBox* accountPopup_ = nullptr;
    QToolButton* disclosureButton_ = nullptr;
    QWidget* advancedView_ = nullptr;
    QLabel* advancedAccountRow_ = nullptr;
    QWidget* bankRow_ = nullptr;
    QLabel* bankTitle_ = nullptr;
    QPushButton* undoMatchButton_ = nullptr;
};
