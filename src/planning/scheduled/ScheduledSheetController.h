#pragma once

#include "platform/data/ObjectID.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class Account;
class AmountField;
class CategoryField;
class CurrencyField;
class DLDatePicker;
class ModalTitleView;
class ObjectContext;
class OnRow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class ScheduledItem;
class ScheduledScreen;

// The sheet in which a scheduled item is made or changed: title, due date, repeat (monthly, weekly or
// never; every N months or weeks; optionally on chosen days; optionally ending after N occurrences),
// amount in the account's currency, category, account and transfer destination, reminder, note and
// payment instructions (or the payment link of an item that has one). Parts of the form appear and
// disappear with the choices, and the sheet grows and shrinks with them.
//
// The form keeps what is typed until the sheet is confirmed: only then is the item made (for a new one)
// and written (`readForm`), saved through the save handler and announced with "RefreshAllViews"; the
// scheduled screen is reloaded whatever the answer, and a new item is selected on it. The form only
// writes values the data model accepts: an interval of at least 1 while repeating, custom days of the
// repeat type's kind, an end count only while repeating, a transfer amount of zero or less, no
// "already reminded" mark without a reminder. Notes, payment instructions and a payment link stay apart;
// moving the due date or changing the reminder days lets the item remind again.
class ScheduledSheetController : public QDialog {
    Q_OBJECT
public:
    // Repeat choices (the repeat pop-up's values) and end choices.
    enum RepeatChoice { Monthly = 0, Weekly = 1, NoRepeat = 2 };
    enum EndsChoice { Never = 0, AfterCount = 1 };
    static constexpr int kDefaultReminderDays = 10;
    static constexpr int kDefaultEndsAfter = 10;

    ScheduledSheetController(ObjectContext& context, QWidget* parent = nullptr);

    void setScheduledController(ScheduledScreen* screen) { scheduledController_ = screen; }
    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }

    void showCreateSheetOnWindow(QWidget* window);
    void showSheetOnWindow(QWidget* window, ScheduledItem* item);

    // Writes the form into the item.
    void readForm(ScheduledItem& item);

    // ---- The form, for tests and for the keyboard order
    ModalTitleView* modalTitleView() const { return modalTitleView_; }
    QLabel* dueDateLabel() const { return dueDateLabel_; }
    DLDatePicker* datePicker() const { return datePicker_; }
    QComboBox* repeatTypePopup() const { return repeatTypePopup_; }
    QWidget* repeatControls() const { return repeatControls_; }
    QSpinBox* repeatIntervalField() const { return repeatIntervalField_; }
    QLabel* repeatIntervalUnit() const { return repeatIntervalUnit_; }
    QPushButton* repeatRulesToggleButton() const { return repeatRulesToggleButton_; }
    const QList<OnRow*>& onRows() const { return onRows_; }
    QWidget* endsRow() const { return endsRow_; }
    QComboBox* endsPopUp() const { return endsPopUp_; }
    QSpinBox* endsAfterField() const { return endsAfterField_; }
    QLabel* timesLabel() const { return timesLabel_; }
    QLineEdit* titleField() const { return titleField_; }
    QLineEdit* noteField() const { return noteField_; }
    CurrencyField* currencyField() const { return currencyField_; }
    AmountField* amountField() const { return amountField_; }
    CategoryField* categoryField() const { return categoryField_; }
    QLabel* accountLabel() const { return accountLabel_; }
    QComboBox* accountPopup() const { return accountPopup_; }
    QCheckBox* isTransferCheckbox() const { return isTransferCheckbox_; }
    QWidget* toAccountRow() const { return toAccountRow_; }
    QComboBox* toAccountPopup() const { return toAccountPopup_; }
    QCheckBox* reminderCheckbox() const { return reminderCheckbox_; }
    QSpinBox* remindDaysField() const { return remindDaysField_; }
    QPushButton* confirmButton() const { return confirmButton_; }

    Account* selectedAccount() const;
    void setSelectedAccount(Account* account);
    Account* selectedToAccount() const;
    void setSelectedToAccount(Account* account);
    ScheduledItem* scheduledItem() const;

    static bool rowIsShown(const QWidget* row) { return row && !row->isHidden(); }

    // The confirm button (and Return): ignored once right after Return accepted a category.
    void okay();
    void cancel();

private:
    void didEndSheetWithReturnCode(int returnCode);
    void reloadAccounts();
    void setupNoteField();

    int repeatChoice() const;
    void setRepeatTypePopup(const QString& repeatType);
    void setEndsAfter(ScheduledItem& item);
    void setRepeatRules(ScheduledItem& item);
    void syncRepeatRowFields();
    void syncEndsAfterFieldUIStates();
    void resetEndsAfterFields();
    void showRepeatRules();
    void hideRepeatRules();
    OnRow* addOnRow(const QString& repeatType);
    void removeOnRow(OnRow* row);
    void updateOnRowLabelsAndButtons();
    QString currentRepeatType() const;

    void repeatTypeChanged();
    void datePickerChanged();
    void toggleCustomRepeat();
    void endsPopUpChanged();
    void toggleTransfer();
    void showTransfer();
    void hideTransfer();
    void changeAmountSignForTransfer();
    void toggleReminder();
    void updateCurrency();

    ObjectContext& context_;
    QPointer<ScheduledScreen> scheduledController_;
    std::function<void()> save_;
    std::optional<ObjectID> scheduledItem_;
    bool filling_ = false;
    bool editsPaymentURL_ = false;

    ModalTitleView* modalTitleView_;
    QLabel* dueDateLabel_;
    DLDatePicker* datePicker_;
    QComboBox* repeatTypePopup_;
    QWidget* repeatControls_;
    QSpinBox* repeatIntervalField_;
    QLabel* repeatIntervalUnit_;
    QPushButton* repeatRulesToggleButton_;
    QWidget* onRowsArea_;
    QList<OnRow*> onRows_;
    QWidget* endsRow_;
    QComboBox* endsPopUp_;
    QSpinBox* endsAfterField_;
    QLabel* timesLabel_;
    QLineEdit* titleField_;
    QLineEdit* noteField_;
    QLabel* paymentLabel_;
    QLineEdit* paymentField_;
    CurrencyField* currencyField_;
    AmountField* amountField_;
    CategoryField* categoryField_;
    QLabel* accountLabel_;
    QComboBox* accountPopup_;
    QCheckBox* isTransferCheckbox_;
    QWidget* toAccountRow_;
    QComboBox* toAccountPopup_;
    QCheckBox* reminderCheckbox_;
    QSpinBox* remindDaysField_;
    QPushButton* confirmButton_;
    QPushButton* cancelButton_;
};
