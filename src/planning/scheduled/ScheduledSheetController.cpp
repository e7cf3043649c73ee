/*
 * Builds one dialog for both creating and editing a scheduled item, and refills it each time it
 * opens. The constructor makes the rows and connects them; showCreateSheetOnWindow or
 * showSheetOnWindow then loads values and starts the sheet. Closing it leads to
 * didEndSheetWithReturnCode, which on code 1 finds or inserts the item, has readForm copy the
 * fields into it, saves and announces the change. An empty scheduledItem_ means a new item, while
 * onRows_ holds the rows of chosen repeat days and must stay in step with the "On Chosen Days"
 * button. Because many setters emit change signals, the loading code relies on filling_, signal
 * blockers and a fixed order of calls.
 */
#include "planning/scheduled/ScheduledSheetController.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ScheduledItem.h"
#include "model/helpers/RepeatSchedule.h"
#include "model/helpers/StringExtensions.h"
#include "planning/scheduled/OnRow.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "store/CoreDataController.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by formRow and by the OnRow rows, so that the labels of both line up in one column.
constexpr int kLabelWidth = 118;

// The fixed width and right alignment put the controls of separate rows at the same left edge,
// though each row has a layout of its own.
QLabel* rowLabel(const QString& text, QWidget* row) {
    auto* label = new QLabel(text, row);
    label->setFixedWidth(kLabelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A row of the form: its label, then the given controls, then free space.
QWidget* formRow(QWidget* parent, QLabel** label, const QString& title, const QList<QWidget*>& controls,
                 bool stretch = true) {
    // The row takes over the controls as their parent, so callers may create them without one.
    // Pass a label pointer when the title has to change later, or null when it stays fixed.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* made = rowLabel(title, row);
    layout->addWidget(made);
    for (QWidget* control : controls) {
        control->setParent(row);
        layout->addWidget(control);
    }
    // Without the stretch the last control can take the remaining width, which is what the text
    // fields want.
    if (stretch)
        layout->addStretch(1);
    if (label)
        *label = made;
    return row;
}
} // namespace

ScheduledSheetController::ScheduledSheetController(ObjectContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("ScheduledSheet"));
    setWindowTitle(QStringLiteral("Scheduled Transaction"));
    auto* layout = new QVBoxLayout(this);
    // Ties the dialog's size to its size hint, so it grows and shrinks as rows are shown, hidden
    // or added, and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(8);
    layout->setContentsMargins(20, 16, 20, 16);

    modalTitleView_ = new ModalTitleView(this);
    layout->addWidget(modalTitleView_);

    titleField_ = new QLineEdit;
    titleField_->setObjectName(QStringLiteral("titleField"));
    titleField_->setMinimumWidth(300);
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Payee:"), {titleField_}, false));

    datePicker_ = new DLDatePicker;
    datePicker_->setObjectName(QStringLiteral("datePicker"));
    datePicker_->setCalendarPopup(true);
    layout->addWidget(formRow(this, &dueDateLabel_, QStringLiteral("Next Due Date:"), {datePicker_}));

    repeatTypePopup_ = new QComboBox;
    repeatTypePopup_->setObjectName(QStringLiteral("repeatTypePopup"));
    // Other methods select these entries with setCurrentIndex(Monthly) and the like but read them
    // through their data. Position and enum value must therefore agree, so a new entry has to keep
    // the order of the enum.
    repeatTypePopup_->addItem(QStringLiteral("Monthly"), int(Monthly));
    repeatTypePopup_->addItem(QStringLiteral("Weekly"), int(Weekly));
    repeatTypePopup_->addItem(QStringLiteral("Never"), int(NoRepeat));
    repeatControls_ = new QWidget;
    repeatControls_->setObjectName(QStringLiteral("repeatControls"));
    auto* repeatLayout = new QHBoxLayout(repeatControls_);
    repeatLayout->setContentsMargins(0, 0, 0, 0);
    auto* every = new QLabel(QStringLiteral("every"), repeatControls_);
    repeatIntervalField_ = new QSpinBox(repeatControls_);
    repeatIntervalField_->setObjectName(QStringLiteral("repeatIntervalField"));
    // The same bounds as the clamp in showSheetOnWindow; change both together.
    repeatIntervalField_->setRange(1, 999);
    repeatIntervalUnit_ = new QLabel(QStringLiteral("month"), repeatControls_);
    repeatIntervalUnit_->setObjectName(QStringLiteral("repeatIntervalUnit"));
    // Reserves room for "months" so that the button beside it does not move when the text changes
    // between singular and plural.
    repeatIntervalUnit_->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("months")));
    repeatRulesToggleButton_ = new QPushButton(QStringLiteral("On Chosen Days"), repeatControls_);
    repeatRulesToggleButton_->setObjectName(QStringLiteral("repeatRulesToggleButton"));
    repeatRulesToggleButton_->setCheckable(true);
    // In a dialog a push button is auto-default unless told otherwise and would take Return while
    // it has the focus. Turning that off leaves Return to confirmButton_.
    repeatRulesToggleButton_->setAutoDefault(false);
    repeatLayout->addWidget(every);
    repeatLayout->addWidget(repeatIntervalField_);
    repeatLayout->addWidget(repeatIntervalUnit_);
    repeatLayout->addWidget(repeatRulesToggleButton_);
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Repeat:"), {repeatTypePopup_, repeatControls_}));

    // An empty holder between the Repeat and Ends rows. addOnRow fills it later, so the extra rows
    // appear here without touching the main layout.
    onRowsArea_ = new QWidget(this);
    auto* onRowsLayout = new QVBoxLayout(onRowsArea_);
    onRowsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(onRowsArea_);

    endsPopUp_ = new QComboBox;
    endsPopUp_->setObjectName(QStringLiteral("endsPopUp"));
    // As with the repeat popup, entries are selected by index and read by data, so their order
    // must follow the enum values.
    endsPopUp_->addItem(QStringLiteral("Never"), int(Never));
    endsPopUp_->addItem(QStringLiteral("After"), int(AfterCount));
    endsAfterField_ = new QSpinBox;
    endsAfterField_->setObjectName(QStringLiteral("endsAfterField"));
    endsAfterField_->setRange(1, 9999);
    timesLabel_ = new QLabel(QStringLiteral("times"));
    timesLabel_->setObjectName(QStringLiteral("timesLabel"));
    endsRow_ = formRow(this, nullptr, QStringLiteral("Ends:"), {endsPopUp_, endsAfterField_, timesLabel_});
    endsRow_->setObjectName(QStringLiteral("endsRow"));
    layout->addWidget(endsRow_);

    currencyField_ = new CurrencyField;
    currencyField_->setObjectName(QStringLiteral("currencyField"));
    // The amount field belongs to currencyField_; the pointer is kept here to read and set the
    // amount directly.
    amountField_ = currencyField_->amountField();
    amountField_->setObjectName(QStringLiteral("amountField"));
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Amount:"), {currencyField_}));

    categoryField_ = new CategoryField(context_);
    categoryField_->setObjectName(QStringLiteral("categoryField"));
    categoryField_->setMinimumWidth(240);
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Category:"), {categoryField_}));

    accountPopup_ = new QComboBox;
    accountPopup_->setObjectName(QStringLiteral("accountPopup"));
    accountPopup_->setMinimumWidth(180);
    isTransferCheckbox_ = new QCheckBox(QStringLiteral("Transfer"));
    isTransferCheckbox_->setObjectName(QStringLiteral("isTransferCheckbox"));
    layout->addWidget(
        formRow(this, &accountLabel_, QStringLiteral("Account:"), {accountPopup_, isTransferCheckbox_}));

    toAccountPopup_ = new QComboBox;
    toAccountPopup_->setObjectName(QStringLiteral("toAccountPopup"));
    toAccountPopup_->setMinimumWidth(180);
    toAccountRow_ = formRow(this, nullptr, QStringLiteral("To Account:"), {toAccountPopup_});
    toAccountRow_->setObjectName(QStringLiteral("toAccountRow"));
    layout->addWidget(toAccountRow_);

    reminderCheckbox_ = new QCheckBox(QStringLiteral("Remind me"));
    reminderCheckbox_->setObjectName(QStringLiteral("reminderCheckbox"));
    remindDaysField_ = new QSpinBox;
    remindDaysField_->setObjectName(QStringLiteral("remindDaysField"));
    remindDaysField_->setRange(0, 365);
    auto* daysBefore = new QLabel(QStringLiteral("days before"));
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Reminder:"),
                              {reminderCheckbox_, remindDaysField_, daysBefore}));

    noteField_ = new QLineEdit;
    noteField_->setObjectName(QStringLiteral("noteField"));
    noteField_->setMinimumWidth(300);
    layout->addWidget(formRow(this, nullptr, QStringLiteral("Note:"), {noteField_}, false));

    paymentField_ = new QLineEdit;
    paymentField_->setObjectName(QStringLiteral("paymentField"));
    paymentField_->setMinimumWidth(300);
    // The label is kept because setupNoteField switches its text between a payment link and
    // instructions.
    layout->addWidget(formRow(this, &paymentLabel_, QStringLiteral("Instructions:"), {paymentField_}, false));
    paymentLabel_->setObjectName(QStringLiteral("paymentLabel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    // The text is a starting value; each opening method sets "Create" or "Save". As the default
    // button it answers Return.
    confirmButton_ = new QPushButton(QStringLiteral("Create"), this);
    confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    confirmButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    layout->addLayout(buttons);

    connect(confirmButton_, &QPushButton::clicked, this, &ScheduledSheetController::okay);
    connect(cancelButton_, &QPushButton::clicked, this, &ScheduledSheetController::cancel);
    // A combo box emits currentIndexChanged for changes made in code too, so loading code blocks
    // this signal where the handler would clear the chosen days or move the focus.
    connect(repeatTypePopup_, &QComboBox::currentIndexChanged, this,
            &ScheduledSheetController::repeatTypeChanged);
    // While the form is being loaded, the opening methods call syncRepeatRowFields themselves once
    // the interval is set.
    connect(repeatIntervalField_, &QSpinBox::valueChanged, this, [this] {
        if (!filling_)
            syncRepeatRowFields();
    });
    connect(repeatRulesToggleButton_, &QPushButton::clicked, this,
            &ScheduledSheetController::toggleCustomRepeat);
    connect(datePicker_, &DLDatePicker::dateChanged, this, &ScheduledSheetController::datePickerChanged);
    connect(endsPopUp_, &QComboBox::currentIndexChanged, this, &ScheduledSheetController::endsPopUpChanged);
    connect(endsAfterField_, &QSpinBox::valueChanged, this,
            &ScheduledSheetController::syncEndsAfterFieldUIStates);
    // Check boxes are connected through clicked, which setChecked does not emit. showTransfer,
    // hideTransfer and the opening methods can thus set the box without running these handlers
    // again.
    connect(isTransferCheckbox_, &QCheckBox::clicked, this, &ScheduledSheetController::toggleTransfer);
    connect(reminderCheckbox_, &QCheckBox::clicked, this, &ScheduledSheetController::toggleReminder);
    connect(accountPopup_, &QComboBox::currentIndexChanged, this, &ScheduledSheetController::updateCurrency);

    // The order is spelled out because Qt's default follows creation and parenting. It is set
    // last, when the controls have been placed in the dialog, since setTabOrder needs both widgets
    // in the same window.
    const QList<QWidget*> order{titleField_,
                                datePicker_,
                                repeatTypePopup_,
                                repeatIntervalField_,
                                repeatRulesToggleButton_,
                                endsPopUp_,
                                endsAfterField_,
                                amountField_,
                                categoryField_->lineEdit(),
                                accountPopup_,
                                isTransferCheckbox_,
                                toAccountPopup_,
                                reminderCheckbox_,
                                remindDaysField_,
                                noteField_,
                                paymentField_,
                                cancelButton_,
                                confirmButton_};
    for (qsizetype index = 1; index < order.size(); ++index)
        setTabOrder(order[index - 1], order[index]);
}

// ---- Accounts

void ScheduledSheetController::reloadAccounts() {
    // Refills a popup with the sorted accounts, storing object IDs rather than pointers. Signals
    // are blocked because clear() and the first addItem() both change the current index and would
    // run updateCurrency on a half-filled list. Afterwards the first account, if there is one, is
    // current.
    const auto fill = [this](QComboBox* popup) {
        const QSignalBlocker quiet(popup);
        popup->clear();
        for (Account* account : Account::sortedAccountsInContext(context_))
            popup->addItem(account->name(), QVariant::fromValue(account->objectID()));
    };
    fill(accountPopup_);
    fill(toAccountPopup_);
}

namespace {
// Looks the account up again by its stored ID on each call. With nothing selected the popup's data
// is invalid and the result is null.
Account* accountIn(const QComboBox* popup, ObjectContext& context) {
    const QVariant id = popup->currentData();
    if (!id.isValid())
        return nullptr;
    return Account::findByID(id.value<ObjectID>(), context);
}

// A null account, or one that findData does not find, gives index -1. That clears the selection,
// and accountIn then returns null.
void selectAccountIn(QComboBox* popup, Account* account) {
    popup->setCurrentIndex(account ? popup->findData(QVariant::fromValue(account->objectID())) : -1);
}
} // namespace

Account* ScheduledSheetController::selectedAccount() const {
    return accountIn(accountPopup_, context_);
}

// updateCurrency is called directly because setCurrentIndex emits nothing when the index stays the
// same. After reloadAccounts index 0 is already current, so choosing the first account would
// otherwise leave the old currency in place.
void ScheduledSheetController::setSelectedAccount(Account* account) {
    selectAccountIn(accountPopup_, account);
    updateCurrency();
}

Account* ScheduledSheetController::selectedToAccount() const {
    return accountIn(toAccountPopup_, context_);
}

// Does not touch the currency, which follows the source account.
void ScheduledSheetController::setSelectedToAccount(Account* account) {
    selectAccountIn(toAccountPopup_, account);
}

// Null has two meanings: no item was set, as when creating, or the ID no longer finds one.
// didEndSheetWithReturnCode tells them apart by testing scheduledItem_ itself.
ScheduledItem* ScheduledSheetController::scheduledItem() const {
    return scheduledItem_ ? ScheduledItem::findByID(*scheduledItem_, context_) : nullptr;
}

void ScheduledSheetController::updateCurrency() {
    Account* account = selectedAccount();
    currencyField_->setCurrencyCode(account ? account->currencyCode() : QString());
}

// ---- Opening

void ScheduledSheetController::showCreateSheetOnWindow(QWidget* window) {
    // Stays set until the fields are loaded, so that the interval handler does nothing and
    // endsPopUpChanged does not move the focus.
    filling_ = true;
    reloadAccounts();
    modalTitleView_->setTitle(QStringLiteral("New Scheduled Transaction"));
    confirmButton_->setText(QStringLiteral("Create"));
    // Leaving this empty is what makes didEndSheetWithReturnCode insert a new item.
    scheduledItem_.reset();
    titleField_->setText(QStringLiteral("New Transaction"));
    noteField_->clear();
    editsPaymentURL_ = false;
    paymentField_->clear();
    {
        // Blocked because dateChanged would run datePickerChanged, which is meant for a date
        // changed by the user.
        const QSignalBlocker quiet(datePicker_);
        datePicker_->setDateValue(Date::today_DL());
    }
    {
        const QSignalBlocker quiet(repeatTypePopup_);
        repeatTypePopup_->setCurrentIndex(Monthly);
    }
    repeatIntervalField_->setValue(1);
    // The popup was set with its signal blocked and the interval handler is off during loading, so
    // the unit text, date label and Ends row are brought up to date here.
    syncRepeatRowFields();
    hideRepeatRules();
    amountField_->setAmount(std::nullopt);
    categoryField_->setCategoryValue(nullptr);
    // value(0) gives null on an empty list, which leaves no account selected instead of reading
    // out of range.
    setSelectedAccount(Account::sortedAccountsInContext(context_).value(0));
    hideTransfer();
    remindDaysField_->setValue(kDefaultReminderDays);
    reminderCheckbox_->setChecked(false);
    remindDaysField_->setEnabled(false);
    setupNoteField();
    resetEndsAfterFields();
    filling_ = false;
    Sheets::begin(this, window, [this](int code) { didEndSheetWithReturnCode(code); });
    // No control has the focus until the person picks one.
    confirmButton_->setFocus();
}

// A null item is ignored and no sheet opens. The item is remembered by ID, not by pointer, as it
// may be deleted while the sheet is up.
void ScheduledSheetController::showSheetOnWindow(QWidget* window, ScheduledItem* item) {
    if (item == nullptr)
        return;
    filling_ = true;
    reloadAccounts();
    modalTitleView_->setTitle(QStringLiteral("Edit Scheduled Transaction"));
    confirmButton_->setText(QStringLiteral("Save"));
    scheduledItem_ = item->objectID();
    titleField_->setText(item->title());
    noteField_->setText(item->notes());
    {
        const QSignalBlocker quiet(datePicker_);
        datePicker_->setDateValue(item->nextDueDate());
    }
    setRepeatTypePopup(item->repeatType());
    setEndsAfter(*item);
    // A missing interval counts as 1, and a stored value is brought into the spin box's range: 0
    // shows as 1, and 1500 as 999.
    repeatIntervalField_->setValue(int(std::clamp<qint64>(item->repeatInterval().value_or(1), 1, 999)));
    syncRepeatRowFields();
    // Needs the repeat type popup to be set already, since setRepeatRules takes the kind of row
    // from it.
    setRepeatRules(*item);
    amountField_->setAmount(item->amount());
    categoryField_->setCategoryValue(item->category());
    setSelectedAccount(item->account());
    // Comes after the amount is loaded, because showTransfer may turn the sign of the amount it
    // finds in the field.
    if (Account* destination = item->toAccount()) {
        setSelectedToAccount(destination);
        showTransfer();
    } else {
        hideTransfer();
    }
    // An item without a reminder still shows the default number of days, but disabled. readForm
    // goes by the enabled state, so that number is not stored.
    if (const std::optional<qint64> days = item->reminderDays()) {
        remindDaysField_->setValue(int(std::clamp<qint64>(*days, 0, 365)));
        reminderCheckbox_->setChecked(true);
        remindDaysField_->setEnabled(true);
    } else {
        remindDaysField_->setValue(kDefaultReminderDays);
        reminderCheckbox_->setChecked(false);
        remindDaysField_->setEnabled(false);
    }
    // The payment link of an item that has one is edited as such; otherwise its instructions.
    editsPaymentURL_ = !item->paymentURL().isNull();
    paymentField_->setText(editsPaymentURL_ ? item->paymentURL() : item->paymentInstructions());
    setupNoteField();
    filling_ = false;
    Sheets::begin(this, window, [this](int code) { didEndSheetWithReturnCode(code); });
    confirmButton_->setFocus();
}

// Reads editsPaymentURL_, so callers set that flag first. It decides whether paymentField_ is
// labelled and hinted as a link or as instructions.
void ScheduledSheetController::setupNoteField() {
    noteField_->setPlaceholderText(QString());
    paymentLabel_->setText(editsPaymentURL_ ? QStringLiteral("Payment Link:")
                                            : QStringLiteral("Instructions:"));
    paymentField_->setPlaceholderText(editsPaymentURL_ ? QStringLiteral("https://")
                                                       : QStringLiteral("How to pay"));
}

// ---- Repeat

int ScheduledSheetController::repeatChoice() const {
    return repeatTypePopup_->currentData().toInt();
}

// Anything but Weekly gives month, NoRepeat included, so showRepeatRules rules out NoRepeat before
// it calls this.
QString ScheduledSheetController::currentRepeatType() const {
    return repeatChoice() == Weekly ? RepeatSchedule::week : RepeatSchedule::month;
}

// A type that is neither month nor week, such as the null string readForm stores for a one-time
// item, selects NoRepeat. The signal is blocked so that repeatTypeChanged does not run.
void ScheduledSheetController::setRepeatTypePopup(const QString& repeatType) {
    const QSignalBlocker quiet(repeatTypePopup_);
    if (repeatType == RepeatSchedule::month)
        repeatTypePopup_->setCurrentIndex(Monthly);
    else if (repeatType == RepeatSchedule::week)
        repeatTypePopup_->setCurrentIndex(Weekly);
    else
        repeatTypePopup_->setCurrentIndex(NoRepeat);
}

void ScheduledSheetController::setEndsAfter(ScheduledItem& item) {
    const QSignalBlocker quiet(endsPopUp_);
    if (const std::optional<qint64> ends = item.endsAfter()) {
        endsAfterField_->setValue(int(std::clamp<qint64>(*ends, 1, 9999)));
        endsPopUp_->setCurrentIndex(AfterCount);
    } else {
        endsPopUp_->setCurrentIndex(Never);
    }
    syncEndsAfterFieldUIStates();
}

// Starts by removing old rows, which also unchecks the button. If the item has no rules, does not
// repeat, or has no rule of the matching kind, the form is left that way. A monthly item with
// rules for days 1 and 15 gets two rows, with 1 and 15 selected.
void ScheduledSheetController::setRepeatRules(ScheduledItem& item) {
    hideRepeatRules();
    const std::optional<QList<RepeatRule>> rules = item.rules();
    if (!rules || rules->isEmpty() || !item.repeats())
        return;
    const QString type = currentRepeatType();
    for (const RepeatRule& rule : *rules) {
        // Only rules of the item's kind have a row to show in; others are left out of the form.
        if (type == RepeatSchedule::month && std::holds_alternative<DIMonth>(rule))
            addOnRow(type)->selectValue(int(std::get<DIMonth>(rule).count()));
        else if (type == RepeatSchedule::week && std::holds_alternative<DIWeek>(rule))
            addOnRow(type)->selectValue(int(std::get<DIWeek>(rule).weekday()));
    }
    if (onRows_.isEmpty())
        return;
    updateOnRowLabelsAndButtons();
    setEndsAfter(item);
    repeatRulesToggleButton_->setChecked(true);
}

// Adapts the form to the repeat choice and interval. Monthly with 1 reads "every 1 month", with 2
// "every 2 months". For a one-time item the interval and the Ends row disappear and the date is
// simply "Due Date:".
void ScheduledSheetController::syncRepeatRowFields() {
    const int choice = repeatChoice();
    if (choice == Monthly || choice == Weekly) {
        const bool one = repeatIntervalField_->value() == 1;
        repeatControls_->show();
        if (choice == Monthly)
            repeatIntervalUnit_->setText(one ? QStringLiteral("month") : QStringLiteral("months"));
        else
            repeatIntervalUnit_->setText(one ? QStringLiteral("week") : QStringLiteral("weeks"));
        dueDateLabel_->setText(QStringLiteral("Next Due Date:"));
        endsRow_->show();
    } else {
        repeatControls_->hide();
        {
            // The interval's handler is this very method, so an unblocked reset would call it
            // again from inside itself.
            const QSignalBlocker quiet(repeatIntervalField_);
            repeatIntervalField_->setValue(1);
        }
        dueDateLabel_->setText(QStringLiteral("Due Date:"));
        if (rowIsShown(endsRow_)) {
            resetEndsAfterFields();
            endsRow_->hide();
        }
    }
}

// Rows hold either days of the month or weekdays. They are dropped before the form adapts, because
// readForm would otherwise read their values as the new kind.
void ScheduledSheetController::repeatTypeChanged() {
    hideRepeatRules();
    syncRepeatRowFields();
}

// Chosen days do not outlive a change of date. Pressing the button again starts with one row
// derived from the new date.
void ScheduledSheetController::datePickerChanged() {
    hideRepeatRules();
}

// Decides by the rows and not by the button, whose checked state the click has already flipped.
void ScheduledSheetController::toggleCustomRepeat() {
    if (!onRows_.isEmpty())
        hideRepeatRules();
    else
        showRepeatRules();
}

// Begins with one row, preselected from the due date. componentForDate returns a variant, and the
// alternative it holds tells whether to read a weekday or a count for the month.
void ScheduledSheetController::showRepeatRules() {
    if (repeatChoice() == NoRepeat)
        return;
    const QString type = currentRepeatType();
    OnRow* row = addOnRow(type);
    const RepeatRule rule = ScheduledItem::componentForDate(datePicker_->dateValue(), type);
    if (const DIWeek* week = std::get_if<DIWeek>(&rule))
        row->selectValue(int(week->weekday()));
    else if (const DIMonth* month = std::get_if<DIMonth>(&rule))
        row->selectValue(int(month->count()));
    updateOnRowLabelsAndButtons();
    repeatRulesToggleButton_->setChecked(true);
}

// The button is unchecked even when there are no rows, since a click may have checked it already.
void ScheduledSheetController::hideRepeatRules() {
    if (onRows_.isEmpty()) {
        repeatRulesToggleButton_->setChecked(false);
        return;
    }
    // Deletion waits for the event loop, so the rows are also hidden to leave the layout at once,
    // and the list is cleared so that no later code reaches a row awaiting deletion.
    for (OnRow* row : std::as_const(onRows_))
        row->deleteLater();
    for (OnRow* row : std::as_const(onRows_))
        row->hide();
    onRows_.clear();
    repeatRulesToggleButton_->setChecked(false);
}

// Adds a row at the end but sets neither its value nor the labels and buttons of the others.
// Callers select a value and then call updateOnRowLabelsAndButtons, once for a whole batch.
OnRow* ScheduledSheetController::addOnRow(const QString& repeatType) {
    auto* row = new OnRow(repeatType, kLabelWidth, onRowsArea_);
    onRowsArea_->layout()->addWidget(row);
    row->show();
    onRows_.append(row);
    connect(row, &OnRow::removeClicked, this, &ScheduledSheetController::removeOnRow);
    // The new row goes last whichever row was clicked, starts at value 1 and takes the focus,
    // ready to be changed.
    connect(row, &OnRow::addClicked, this, [this] {
        OnRow* added = addOnRow(currentRepeatType());
        added->selectValue(1);
        updateOnRowLabelsAndButtons();
        added->popup()->setFocus();
    });
    return row;
}

// A row that is no longer in the list is ignored, which makes a repeated signal harmless. The row
// is sending the signal being handled here, so it must be released with deleteLater rather than
// deleted on the spot.
void ScheduledSheetController::removeOnRow(OnRow* row) {
    if (!onRows_.removeOne(row))
        return;
    row->hide();
    row->deleteLater();
    // With no row left the button goes back to unchecked, and readForm then stores no rules.
    if (onRows_.isEmpty())
        repeatRulesToggleButton_->setChecked(false);
    else
        updateOnRowLabelsAndButtons();
}

// Must run after each change to onRows_. With three rows the labels read "On:", "And On:", "And
// On:"; all three can be removed, but just the last offers the add button.
void ScheduledSheetController::updateOnRowLabelsAndButtons() {
    for (qsizetype index = 0; index < onRows_.size(); ++index) {
        OnRow* row = onRows_[index];
        row->label()->setText(index == 0 ? QStringLiteral("On:") : QStringLiteral("And On:"));
        const bool several = onRows_.size() > 1;
        // With one row its add button takes the place of the hidden remove button.
        row->removeButton()->setVisible(several);
        row->addButton()->setVisible(!several || index == onRows_.size() - 1);
    }
}

// ---- Ends

void ScheduledSheetController::syncEndsAfterFieldUIStates() {
    // The count and its unit appear together, with 1 giving "time" and 2 giving "times".
    if (endsPopUp_->currentData().toInt() == AfterCount) {
        timesLabel_->setText(endsAfterField_->value() == 1 ? QStringLiteral("time")
                                                           : QStringLiteral("times"));
        endsAfterField_->show();
        timesLabel_->show();
    } else {
        // A count that is chosen again starts at the default.
        const QSignalBlocker quiet(endsAfterField_);
        // Blocked because valueChanged is connected to this same method.
        endsAfterField_->setValue(kDefaultEndsAfter);
        endsAfterField_->hide();
        timesLabel_->hide();
    }
}

// Moves the focus to the count after a choice by the user, but not while the form is being loaded.
void ScheduledSheetController::endsPopUpChanged() {
    syncEndsAfterFieldUIStates();
    if (!filling_ && rowIsShown(endsAfterField_))
        endsAfterField_->setFocus();
}

// With the signal blocked endsPopUpChanged does not run, so the sync is called here directly and
// the focus stays where it is.
void ScheduledSheetController::resetEndsAfterFields() {
    {
        const QSignalBlocker quiet(endsPopUp_);
        endsPopUp_->setCurrentIndex(Never);
    }
    syncEndsAfterFieldUIStates();
}

// ---- Transfer and reminder

void ScheduledSheetController::toggleTransfer() {
    // Turning the transfer on preselects the first account in sorted order as the destination;
    // with no accounts nothing is selected.
    if (isTransferCheckbox_->isChecked()) {
        setSelectedToAccount(Account::sortedAccountsInContext(context_).value(0));
        showTransfer();
    } else {
        hideTransfer();
    }
}

// Used both for a click and when loading an item, so it sets the check box itself. The destination
// is expected to be selected beforehand.
void ScheduledSheetController::showTransfer() {
    isTransferCheckbox_->setChecked(true);
    toAccountRow_->show();
    accountLabel_->setText(QStringLiteral("From Account:"));
    changeAmountSignForTransfer();
    amountField_->setShouldAssumeSign(false);
}

// The destination popup keeps its selection and the amount keeps its current sign. readForm
// ignores the destination while the box is unchecked.
void ScheduledSheetController::hideTransfer() {
    isTransferCheckbox_->setChecked(false);
    toAccountRow_->hide();
    accountLabel_->setText(QStringLiteral("Account:"));
    amountField_->setShouldAssumeSign(true);
}

// An expense of -50 becomes 50, while an empty field or an amount that is not an expense stays as
// it is. Calling it twice therefore does no harm.
void ScheduledSheetController::changeAmountSignForTransfer() {
    // A transfer's amount shows as the money that moves, a positive number.
    if (amountField_->hasValue() && amountField_->interpretedAmount().isExpense_dl())
        amountField_->setAmount(amountField_->interpretedAmount().negate_dl());
}

// Keeps the enabled state of the days field equal to the check box, because readForm looks at the
// field and not at the box.
void ScheduledSheetController::toggleReminder() {
    if (reminderCheckbox_->isChecked()) {
        remindDaysField_->setEnabled(true);
    } else {
        remindDaysField_->setEnabled(false);
        remindDaysField_->setValue(kDefaultReminderDays);
    }
}

// ---- Ending

void ScheduledSheetController::okay() {
    // A false result keeps the sheet open, with nothing written to the item.
    if (!DLDatePicker::commitTypedDaysIn(this))
        return;
    done(1);
}

void ScheduledSheetController::cancel() {
    done(0);
}

// Runs after both buttons. The fields are read here, after the dialog has closed but before its
// rows are cleared at the end.
void ScheduledSheetController::didEndSheetWithReturnCode(int returnCode) {
    ScheduledItem* created = nullptr;
    if (returnCode == 1) {
        ScheduledItem* item = scheduledItem();
        // Both tests are needed: a null item with an ID set is one that was being edited and is
        // gone, and it must not be replaced by a new one.
        if (item == nullptr && !scheduledItem_) {
            item = created = ScheduledItem::insertInContext(context_);
            AppController::mixpanelTrack(QStringLiteral("Scheduled: Create"));
        }
        // An item deleted meanwhile (by a merge) has nothing left to write into.
        if (item != nullptr && !item->isDeleted()) {
            readForm(*item);
            // Saving comes before the notification, so that views reloading in response find the
            // changes stored. The handler is optional.
            if (save_)
                save_();
            CoreDataController::postRefreshViewsNotification(this);
        }
    }
    // The list is refreshed after a cancel as well. Refreshing comes before selecting, so the
    // table has had the chance to take in the new item.
    if (scheduledController_) {
        scheduledController_->refreshView();
        if (created && !created->isDeleted())
            scheduledController_->selectItem(created);
    }
    scheduledItem_.reset();
    hideRepeatRules();
}

void ScheduledSheetController::readForm(ScheduledItem& item) {
    // Taken before the setters run, because the reminder test further down compares them with the
    // new values.
    const Date previousDueDate = item.nextDueDate();
    const std::optional<qint64> previousReminderDays = item.reminderDays();
    const bool wasNew = item.isInserted();

    item.setTitle(titleField_->text());
    item.setNextDueDate(datePicker_->dateValue());
    const int choice = repeatChoice();
    const bool repeating = choice != NoRepeat;
    item.setRepeatType(choice == Monthly  ? RepeatSchedule::month
                       : choice == Weekly ? RepeatSchedule::week
                                          : QString());
    // A count is stored for a repeating item with "After" chosen; in other cases it is cleared, so
    // none lingers when an item stops repeating.
    item.setEndsAfter(repeating && endsPopUp_->currentData().toInt() == AfterCount
                          ? std::optional<qint64>(endsAfterField_->value())
                          : std::nullopt);
    // No rows means no chosen days, stored as an absent value and not as an empty list.
    if (!repeating || onRows_.isEmpty()) {
        item.setRules(std::nullopt);
    } else {
        QList<RepeatRule> rules;
        for (const OnRow* row : std::as_const(onRows_)) {
            // The reverse of setRepeatRules, which selects a row by count() for a month rule and
            // by weekday() for a week rule.
            if (choice == Monthly)
                rules.append(DIMonth(row->value(), QStringLiteral("Day")));
            else
                rules.append(DIWeek(row->value()));
        }
        item.setRules(rules);
    }
    item.setRepeatInterval(repeating ? std::optional<qint64>(std::max(1, repeatIntervalField_->value()))
                                     : std::nullopt);
    // Follows the setters for type, rules and interval, so the adjustment works from the new
    // schedule. The reminder test below then compares the date it leaves.
    if (repeating)
        item.adjustNextDueDate();
    // An amount left empty is stored as zero.
    item.setAmount(amountField_->hasValue() ? amountField_->interpretedAmount() : Decimal(0));
    item.setCategory(categoryField_->categoryValue());
    item.setAccount(selectedAccount());
    // The amount and both accounts are in place before fixTransferAmount is called; keep that
    // order.
    if (isTransferCheckbox_->isChecked()) {
        item.setToAccount(selectedToAccount());
        item.fixTransferAmount();
    } else {
        item.setToAccount(nullptr);
    }
    // For an existing item, going from 3 days to 5 or moving the due date clears the reminded
    // flag. If neither changed, the flag is kept, so saving some other edit does not bring the
    // reminder back.
    if (remindDaysField_->isEnabled()) {
        item.setReminderDays(remindDaysField_->value());
        // A moved due date, or another number of days, is a new reminder to give.
        if (!wasNew && (item.nextDueDate() != previousDueDate || previousReminderDays != item.reminderDays()))
            item.setHasReminded(false);
    } else {
        item.setReminderDays(std::nullopt);
        item.setHasReminded(false);
    }
    // The one text field fills either the link or the instructions, and the other property is
    // cleared. A link is stored trimmed, instructions as typed, and text that is not present after
    // trimming as a null string.
    const QString payment = paymentField_->text().trimmed();
    if (editsPaymentURL_) {
        item.setPaymentURL(isPresent_dl(payment) ? payment : QString());
        item.setPaymentInstructions(QString());
    } else {
        item.setPaymentInstructions(isPresent_dl(payment) ? paymentField_->text() : QString());
        item.setPaymentURL(QString());
    }
    // Stored exactly as typed, surrounding spaces included, unless isPresent_dl rejects it; then
    // the note becomes null.
    const QString note = noteField_->text();
    item.setNotes(isPresent_dl(note) ? note : QString());
}
