/*
 * Builds the pay form once and refills it from an item at each showing. showSheetOnWindow() notes
 * the item's ID and link, fills the fields and begins the sheet; okay() checks the input and ends
 * it with 1, cancel() ends it with 0. The end handler does the recording, so no payment is
 * recorded before the sheet has ended. The item is kept by ID and looked up afresh at each step,
 * because it may be deleted in the meantime. The save handler and the scheduled screen are
 * optional, and take part only if set before the sheet ends.
 */
#include "planning/scheduled/PaySheet.h"

#include "model/Account.h"
#include "model/ScheduledItem.h"
#include "planning/scheduled/PayController.h"
#include "planning/scheduled/PaymentLink.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "platform/data/ObjectContext.h"
#include "shell/AppController.h"
#include "store/CoreDataController.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "widgets/Alerts.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"
#include "widgets/Workspace.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PaySheet::PaySheet(ObjectContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("PaySheet"));
    setWindowTitle(QStringLiteral("Pay"));
    auto* layout = new QVBoxLayout(this);
    // Keeps the dialog at its size hint, so it grows and shrinks as the link and the instructions
    // are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(20, 16, 20, 16);
    modalTitleView_ = new ModalTitleView(this);
    layout->addWidget(modalTitleView_);
    dueDateField_ = new QLabel(this);
    dueDateField_->setObjectName(QStringLiteral("dueDateField"));
    // A label guesses the format by default; plain text keeps markup-like characters from being
    // rendered as rich text.
    dueDateField_->setTextFormat(Qt::PlainText);
    dueDateField_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(dueDateField_);
    linkButton_ = new QPushButton(this);
    linkButton_->setObjectName(QStringLiteral("linkButton"));
    linkButton_->setFlat(true);
    linkButton_->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return would then press
    // whichever has the focus. Off here and for Cancel, it leaves Return to the confirm button.
    linkButton_->setAutoDefault(false);
    linkButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; "
                       "border: none; text-align: left; padding: 0; }"));
    // This limit is also the width the link text is shortened to in showSheetOnWindow().
    linkButton_->setMaximumWidth(360);
    layout->addWidget(linkButton_);
    instructionsField_ = new QLabel(this);
    instructionsField_->setObjectName(QStringLiteral("instructionsField"));
    instructionsField_->setTextFormat(Qt::PlainText);
    instructionsField_->setWordWrap(true);
    instructionsField_->setMaximumWidth(360);
    instructionsField_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(instructionsField_);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    datePicker_ = new DLDatePicker(this);
    datePicker_->setObjectName(QStringLiteral("datePicker"));
    datePicker_->setCalendarPopup(true);
    form->addRow(QStringLiteral("Date:"), datePicker_);
    currencyField_ = new CurrencyField(this);
    // The amount field is part of the currency field; it is fetched here for direct use and needs
    // no form row of its own.
    amountField_ = currencyField_->amountField();
    amountField_->setObjectName(QStringLiteral("amountField"));
    form->addRow(QStringLiteral("Amount:"), currencyField_);
    categoryField_ = new CategoryField(context_, this);
    categoryField_->setObjectName(QStringLiteral("categoryField"));
    categoryField_->setMinimumWidth(240);
    form->addRow(QStringLiteral("Category:"), categoryField_);
    notesField_ = new QLineEdit(this);
    notesField_->setObjectName(QStringLiteral("notesField"));
    notesField_->setMinimumWidth(280);
    form->addRow(QStringLiteral("Notes:"), notesField_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    cancelButton_->setAutoDefault(false);
    confirmButton_ = new QPushButton(QStringLiteral("Pay"), this);
    confirmButton_->setObjectName(QStringLiteral("confirmButton"));
    confirmButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    layout->addLayout(buttons);

    connect(confirmButton_, &QPushButton::clicked, this, &PaySheet::okay);
    connect(cancelButton_, &QPushButton::clicked, this, &PaySheet::cancel);
    connect(linkButton_, &QPushButton::clicked, this, &PaySheet::openLink);
    // The link button is left out of this chain, which runs from the date to the confirm button.
    const QList<QWidget*> order{datePicker_, amountField_,  categoryField_->lineEdit(),
                                notesField_, cancelButton_, confirmButton_};
    // Starts at 1 because each step links a widget to the one before it.
    for (qsizetype index = 1; index < order.size(); ++index)
        setTabOrder(order[index - 1], order[index]);
}

ScheduledItem* PaySheet::item() const {
    // Null when no sheet is in progress or the ID finds nothing, so callers must check the result
    // each time.
    return item_ ? ScheduledItem::findByID(*item_, context_) : nullptr;
}

void PaySheet::showSheetOnWindow(QWidget* window, ScheduledItem* item) {
    if (item == nullptr)
        return;
    // A deposit is never a transfer: transfers are stored as zero or less.
    DL_ASSERT(!(PayController::isDeposit(*item) && item->isTransfer()), "PayController");
    // From here until the end handler clears it, item() refers to this item.
    item_ = item->objectID();
    const QString verb = PayController::verb(*item);
    linkURL_ = PaymentLink::openableURL(item->paymentURL());
    // The button is shown only for a link that can be opened. An address that PaymentLink turns
    // down counts as no link, and the instructions get their chance instead.
    const bool hasLink = !item->paymentURL().isNull() && linkURL_.isValid();
    linkButton_->setVisible(hasLink);
    if (hasLink) {
        QString shown = item->paymentURL();
        // A single ampersand in a button's text marks a shortcut key and is not drawn; doubled,
        // "a=1&b=2" shows in full.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const QFontMetrics metrics(linkButton_->font());
        // Cut in the middle, so the host at the start and the end of the address both stay
        // readable; the tooltip has the whole link.
        linkButton_->setText(metrics.elidedText(shown, Qt::ElideMiddle, linkButton_->maximumWidth()));
        linkButton_->setToolTip(linkURL_.toString());
    }
    // Link and instructions exclude each other, the link coming first. The text is cleared when
    // hidden, so nothing remains from an earlier item.
    const bool hasInstructions = !hasLink && !item->paymentInstructions().isNull();
    instructionsField_->setVisible(hasInstructions);
    instructionsField_->setText(hasInstructions ? item->paymentInstructions() : QString());
    modalTitleView_->setTitle(PayController::title(*item));
    datePicker_->setDateValue(Date::today_DL());
    dueDateField_->setText(PayController::dueDateText(*item));
    currencyField_->setCurrencyCode(item->account() ? item->account()->currencyCode() : QString());
    amountField_->setShouldAssumeSign(item->isExpense());
    amountField_->setAmount(item->amount());
    categoryField_->setCategoryValue(item->category());
    notesField_->setText(item->notes());
    confirmButton_->setText(verb);
    // Begun only after all fields are filled. The return code given to done() comes back through
    // this callback.
    Sheets::begin(this, window, [this](int code) { didEndSheetWithReturnCode(code); });
    // The amount is what the user most likely changes, so it is focused and selected for typing
    // over.
    amountField_->setFocus();
    amountField_->selectAll();
}

void PaySheet::openLink() {
    if (linkURL_.isValid())
        Workspace::openURL(linkURL_);
}

// Runs the checks in order: typed dates, the item's existence, an amount, then its sign. A failed
// check leaves the sheet open with the input intact, except for a missing item, which closes it as
// if cancelled.
void PaySheet::okay() {
    // Comes first so that a day typed but not yet taken over by the picker counts towards the
    // recorded date.
    if (!DLDatePicker::commitTypedDaysIn(this))
        return;
    ScheduledItem* paid = item();
    if (paid == nullptr || paid->isDeleted()) {
        done(0);
        return;
    }
    if (!amountField_->hasValue()) {
        Alerts::run(PayController::emptyAmountAlert(*paid), this);
        amountField_->setFocus();
        return;
    }
    if (const std::optional<AlertRequest> question =
            PayController::questionBeforePaying(*paid, amountField_->interpretedAmount())) {
        // 0 is the first button, the one that goes ahead; any other answer returns to the amount.
        if (Alerts::run(*question, this) != 0) {
            amountField_->setFocus();
            return;
        }
    }
    // Ending with 1 is what leads to the recording in didEndSheetWithReturnCode().
    done(1);
    AppController::mixpanelTrack(QStringLiteral("Scheduled: Log Payment"));
}

void PaySheet::cancel() {
    done(0);
}

void PaySheet::didEndSheetWithReturnCode(int returnCode) {
    // Looked up again rather than handed over from okay(), and the deleted check is repeated, as
    // the item may have gone since.
    ScheduledItem* paid = item();
    if (returnCode == 1 && paid != nullptr && !paid->isDeleted()) {
        // The fields still hold the user's input after the sheet has ended, so they are read here
        // directly.
        if (const std::optional<Error> error =
                PayController::pay(*paid, datePicker_->dateValue(), amountField_->interpretedAmount(),
                                   categoryField_->categoryValue(), notesField_->text())) {
            // Shown over the parent, because the sheet itself has already ended. Neither the save
            // nor the refresh notification follows an error.
            Alerts::run({QStringLiteral("The payment could not be recorded."),
                         error->localizedDescription,
                         {QStringLiteral("OK")},
                         0,
                         false},
                        parentWidget());
        } else {
            // Saves before announcing, so views that refresh on the notification do so after the
            // save handler has run.
            if (save_)
                save_();
            CoreDataController::postRefreshViewsNotification(this);
        }
    }
    // The pointer turns null by itself if the screen is destroyed first. The reload happens after
    // a cancel or an error as well.
    if (scheduledController_)
        scheduledController_->refreshView();
    // Cleared last; until the next showing item() returns null.
    item_.reset();
}
