/*
 * Shows the shared values of the selected transactions, each field beside a tick box, and applies
 * the ticked ones on Save. showSheet hands the selection to the controller, fills the fields,
 * clears the boxes and opens the sheet; edits then tick boxes through signals. While filling_ is
 * set, the date's signals are ignored, as they also fire for changes made by code. confirm gathers
 * the ticked fields into one set of changes, closes the sheet, applies them and saves. The sheet
 * can be shown repeatedly, so showSheet must reset whatever an earlier opening left.
 */
#include "transactions/sheets/BatchEditSheet.h"

#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/helpers/TextHelper.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/PayeeCompleter.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TransactionsTableController.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {
using Flag = BatchEditController::Flag;
// The blank date: the picker's lowest day, shown as no text.
const QDate kNoDate(1900, 1, 1);
} // namespace

BatchEditSheet::BatchEditSheet(TransactionsTableController& parentController, QWidget* parent)
    : SheetFrame(tr("Edit Transactions"), tr("Save"), parent), parentController_(parentController),
      controller_(parentController.context()), amountCheckBox_(new QCheckBox(tr("Amount:"), this)),
      amountField_(new AmountField(this)), dateCheckBox_(new QCheckBox(tr("Date:"), this)),
      datePicker_(new DLDatePicker(this)), titleCheckBox_(new QCheckBox(tr("Payee:"), this)),
      titleField_(new QLineEdit(this)), notesCheckBox_(new QCheckBox(tr("Notes:"), this)),
      notesField_(new QLineEdit(this)), categoryCheckBox_(new QCheckBox(tr("Category:"), this)),
      categoryField_(new CategoryField(parentController.context(), this)),
      flagCheckBox_(new QCheckBox(tr("Flag:"), this)), flagPopUpButton_(new QComboBox(this)),
      payeeCompleter_(new PayeeCompleter(titleField_, parentController.context())) {
    setObjectName(QStringLiteral("BatchEditSheet"));
    datePicker_->setCalendarPopup(true);
    datePicker_->setMinimumDate(kNoDate);
    // Qt shows this text whenever the date equals the minimum, which is what makes kNoDate look
    // blank. It is a space because an empty text would turn the feature off.
    datePicker_->setSpecialValueText(QStringLiteral(" "));
    titleField_->setPlaceholderText(tr("Payee"));
    notesField_->setPlaceholderText(tr("Notes"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    int row = 0;
    // The first pair spells out its type so that the compiler can deduce the list's; the other
    // pairs take theirs from it.
    for (const auto& [box, field] : {std::pair<QCheckBox*, QWidget*>{amountCheckBox_, amountField_},
                                     {dateCheckBox_, datePicker_},
                                     {titleCheckBox_, titleField_},
                                     {notesCheckBox_, notesField_},
                                     {categoryCheckBox_, categoryField_},
                                     {flagCheckBox_, flagPopUpButton_}}) {
        grid->addWidget(box, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    contentLayout()->addLayout(grid);
    // Tab goes from field to field without stopping at the boxes between them.
    setTabOrder(amountField_, datePicker_);
    setTabOrder(datePicker_, titleField_);
    setTabOrder(titleField_, notesField_);
    setTabOrder(notesField_, categoryField_->lineEdit());
    setTabOrder(categoryField_->lineEdit(), flagPopUpButton_);

    // Whatever the user changes is ticked; what the sheet fills in itself is not.
    connect(amountField_, &QLineEdit::textEdited, amountCheckBox_,
            [this] { amountCheckBox_->setChecked(true); });
    connect(notesField_, &QLineEdit::textEdited, notesCheckBox_,
            [this] { notesCheckBox_->setChecked(true); });
    connect(titleField_, &QLineEdit::textEdited, titleCheckBox_,
            [this] { titleCheckBox_->setChecked(true); });
    // Unlike textEdited, dateChanged is also sent when code sets the date, hence the filling_
    // test.
    connect(datePicker_, &DLDatePicker::dateChanged, this, [this] {
        if (!filling_)
            dateCheckBox_->setChecked(true);
    });
    connect(dateCheckBox_, &QCheckBox::toggled, this, [this] {
        if (!filling_)
            dateCheckboxChanged();
    });
    // activated is sent for the user's choice, not when showSheet rebuilds the pop-up or sets its
    // index.
    connect(flagPopUpButton_, &QComboBox::activated, flagCheckBox_,
            [this] { flagCheckBox_->setChecked(true); });
    connect(categoryField_, &CategoryField::categoryChanged, categoryCheckBox_,
            [this] { categoryCheckBox_->setChecked(true); });
    // Once the category is typed, Return ends its typing and no longer saves, until the next opening.
    connect(categoryField_->lineEdit(), &QLineEdit::textEdited, this, [this] { setReturnConfirms(false); });
    connect(payeeCompleter_, &PayeeCompleter::completionAccepted, this, &BatchEditSheet::payeeAccepted);
    connect(this, &SheetFrame::confirmRequested, this, &BatchEditSheet::confirm);
}

// Needs at least two selected transactions; with fewer, nothing opens and the earlier state stays.
void BatchEditSheet::showSheet() {
    const QList<Transaction*> selected = parentController_.selectedTransactions();
    if (selected.size() < 2)
        return;
    controller_.takeSelection(selected);
    filling_ = true;
    // Rebuilt at each opening because the flags on offer depend on where the transactions come
    // from; a mixed selection gets "No Flag" alone.
    flagPopUpButton_->clear();
    flagPopUpButton_->addItem(tr("No Flag"), int(Flag::None));
    switch (BatchEditController::originOf(selected)) {
    case BatchEditController::Origin::User:
        flagPopUpButton_->addItem(tr("Pending"), int(Flag::Pending));
        break;
    case BatchEditController::Origin::Bank:
        flagPopUpButton_->addItem(tr("New"), int(Flag::New));
        break;
    case BatchEditController::Origin::Mixed:
        break;
    }
    modalTitle()->setSubtitle(
        tr("Modifying %1.").arg(TextHelper::pluralize(QStringLiteral("transaction"), selected.size())));

    const QVariant amount = BatchEditController::commonValueForKey(QStringLiteral("amount"), selected);
    amountField_->setAmount(amount.isValid() ? std::optional<Decimal>(amount.value<Decimal>())
                                             : std::nullopt);
    // An empty field can mean differing categories, uncategorised transactions or splits. The
    // value is read as the ManagedObject pointer it was stored as, then cast down.
    const QVariant category = BatchEditController::commonValueForKey(QStringLiteral("category"), selected);
    categoryField_->setCategoryValue(
        category.isValid() ? static_cast<CategoryDL*>(category.value<ManagedObject*>()) : nullptr);
    const QVariant date = BatchEditController::commonValueForKey(QStringLiteral("date"), selected);
    showDate(date.isValid() ? std::optional<Date>(date.value<Date>()) : std::nullopt);
    titleField_->setText(
        BatchEditController::commonValueForKey(QStringLiteral("title"), selected).toString());
    notesField_->setText(
        BatchEditController::commonValueForKey(QStringLiteral("notes"), selected).toString());
    const std::optional<Flag> flag = BatchEditController::flagOf(
        BatchEditController::commonValueForKey(QStringLiteral("flag"), selected).toString());
    // A flag that is not on offer gives -1 from findData, which max turns into 0, "No Flag".
    flagPopUpButton_->setCurrentIndex(
        std::max(0, flagPopUpButton_->findData(int(flag.value_or(Flag::None)))));

    // Cleared after the fields are filled, so a tick caused by a field's signal during filling
    // does not last. filling_ is still set, which keeps the date box from running
    // dateCheckboxChanged here.
    for (QCheckBox* box :
         {amountCheckBox_, dateCheckBox_, titleCheckBox_, notesCheckBox_, categoryCheckBox_, flagCheckBox_})
        box->setChecked(false);
    filling_ = false;
    payeeCompleter_->reset();
    setReturnConfirms(true);
    // A result of 1 keeps the selection, because confirm ends the sheet first and applies the
    // changes afterwards; it then forgets the selection itself.
    Sheets::begin(this, parentWidget(), [this](int returnCode) {
        if (returnCode != 1)
            controller_.forgetSelection();
    });
    // No field has the focus: a key typed goes nowhere until the user picks a field.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

// Without a day the picker goes blank and is disabled; ticking the date box later brings a day and
// enables it.
void BatchEditSheet::showDate(const std::optional<Date>& day) {
    // The former value is put back at the end rather than plain false, so a call from within
    // showSheet does not end its filling early.
    const bool wasFilling = std::exchange(filling_, true);
    if (day)
        datePicker_->setDateValue(*day);
    else
        datePicker_->setDate(kNoDate);
    datePicker_->setEnabled(day.has_value());
    filling_ = wasFilling;
}

// Ticking the box shows the earliest date of the selection: 3 May and 1 May give 1 May. Unticking
// leaves the picker as it is, and confirm then skips the date.
void BatchEditSheet::dateCheckboxChanged() {
    if (!dateCheckBox_->isChecked())
        return;
    const QList<Transaction*> selected = controller_.selectedTransactions();
    if (selected.isEmpty())
        return;
    showDate(BatchEditController::smallestValueForKey(QStringLiteral("date"), selected).value<Date>());
}

// Suggests the category most used with the payee, but leaves one already in the field alone. The
// box is ticked too, so on Save the suggestion goes to every selected transaction.
void BatchEditSheet::payeeAccepted(const QString& payee) {
    if (categoryField_->categoryValue())
        return;
    if (CategoryDL* category = Transaction::mostUsedCategoryForName(payee, parentController_.context())) {
        categoryField_->setCategoryValue(category);
        categoryCheckBox_->setChecked(true);
    }
}

void BatchEditSheet::confirm() {
    // Typed text is looked up before it is used: a category, the payee's completion.
    emit categoryField_->lineEdit()->editingFinished();
    // Comes after the category's signal because payeeAccepted looks at the category field before
    // it suggests one.
    emit titleField_->editingFinished();
    BatchEditController::Changes changes;
    if (dateCheckBox_->isChecked())
        changes.date = datePicker_->dateValue();
    if (titleCheckBox_->isChecked())
        changes.title = titleField_->text();
    if (amountCheckBox_->isChecked())
        changes.amount = amountField_->interpretedAmount();
    if (notesCheckBox_->isChecked())
        changes.notes = notesField_->text();
    if (categoryCheckBox_->isChecked()) {
        // The separate switch lets an empty category field mean "make uncategorised" instead of
        // "leave alone".
        changes.setsCategory = true;
        changes.category = categoryField_->categoryValue();
    }
    // The item data holds the Flag's number, stored by showSheet, so the translated item text
    // plays no part.
    if (flagCheckBox_->isChecked())
        changes.flag = Flag(flagPopUpButton_->currentData().toInt());
    done(1);
    controller_.apply(changes);
    // Must follow apply, which looks the transactions up through the stored selection.
    controller_.forgetSelection();
    // The change feed of the save brings the changed rows to every list, in their new order.
    TransactionListServices::shared().save();
    parentController_.updateStatusMessage();
}
