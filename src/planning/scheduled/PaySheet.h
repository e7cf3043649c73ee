#pragma once

#include "platform/data/ObjectID.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class AmountField;
class CategoryField;
class CurrencyField;
class DLDatePicker;
class ModalTitleView;
class ObjectContext;
class QLabel;
class QLineEdit;
class QPushButton;
class ScheduledItem;
class ScheduledScreen;

// The sheet that records one occurrence of a scheduled item: its title ("Pay Rent"), due date, payment
// link or instructions, and the date, amount, category and notes to record, proposed from the item. The
// amount must be given; a sign against the item's kind is asked about first. Confirming records the
// transactions through PayController, saves and announces the change; the scheduled screen is reloaded
// whatever the answer. The payment link opens as a web page only (PaymentLink).
class PaySheet : public QDialog {
    Q_OBJECT
public:
    PaySheet(ObjectContext& context, QWidget* parent = nullptr);

    void setScheduledController(ScheduledScreen* screen) { scheduledController_ = screen; }
    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }
    void showSheetOnWindow(QWidget* window, ScheduledItem* item);

    void okay();
    void cancel();

    ScheduledItem* item() const;
    ModalTitleView* modalTitleView() const { return modalTitleView_; }
    QPushButton* linkButton() const { return linkButton_; }
    QUrl linkURL() const { return linkURL_; }
    QLabel* instructionsField() const { return instructionsField_; }
    DLDatePicker* datePicker() const { return datePicker_; }
    QLabel* dueDateField() const { return dueDateField_; }
    CurrencyField* currencyField() const { return currencyField_; }
    AmountField* amountField() const { return amountField_; }
    CategoryField* categoryField() const { return categoryField_; }
    QLineEdit* notesField() const { return notesField_; }
    QPushButton* confirmButton() const { return confirmButton_; }

private:
    void didEndSheetWithReturnCode(int returnCode);
    void openLink();

    ObjectContext& context_;
    QPointer<ScheduledScreen> scheduledController_;
    std::function<void()> save_;
    std::optional<ObjectID> item_;
    QUrl linkURL_;

    ModalTitleView* modalTitleView_;
    QPushButton* linkButton_;
    QLabel* instructionsField_;
    DLDatePicker* datePicker_;
    QLabel* dueDateField_;
    CurrencyField* currencyField_;
    AmountField* amountField_;
    CategoryField* categoryField_;
    QLineEdit* notesField_;
    QPushButton* confirmButton_;
    QPushButton* cancelButton_;
};
