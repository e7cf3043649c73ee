/*
 * Lets a person edit one category limit in a dialog. The fields are filled by setupForLimit before
 * the dialog is used; switching the popup converts the amount in place, and saving passes the
 * field contents to EstimateEditController and its answer on to the budget controller. The flag
 * monthlySelected_ records which form the amount in the field is in, so it must change together
 * with that amount.
 */
#include "planning/budget/EstimateEditSheet.h"

#include "model/Budget.h"
#include "model/CategoryLimit.h"
#include "model/General.h"
#include "planning/budget/BudgetController.h"
#include "planning/budget/EstimateEditController.h"
#include "shell/AppController.h"
#include "transactions/AmountField.h"
#include "transactions/CurrencyField.h"
#include "widgets/ModalTitleView.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

EstimateEditSheet::EstimateEditSheet(BudgetController& budgetController, QWidget* parent)
    : QDialog(parent), budgetController_(budgetController) {
    setObjectName(QStringLiteral("EstimateEditController"));
    setWindowTitle(QStringLiteral("Budget"));
    auto* layout = new QVBoxLayout(this);
    titleView_ = new ModalTitleView(this);
    layout->addWidget(titleView_);
    auto* form = new QFormLayout;
    form->setContentsMargins(20, 8, 20, 8);
    auto* amountRow = new QHBoxLayout;
    estimateCurrencyField_ = new CurrencyField(this);
    estimateCurrencyField_->setObjectName(QStringLiteral("estimateCurrencyField"));
    amountRow->addWidget(estimateCurrencyField_, 1);
    estimateTypePopup_ = new QComboBox(this);
    estimateTypePopup_->setObjectName(QStringLiteral("estimateTypePopup"));
    estimateTypePopup_->addItem(QStringLiteral("for the whole period"));
    estimateTypePopup_->addItem(QStringLiteral("per month"));
    amountRow->addWidget(estimateTypePopup_);
    form->addRow(QStringLiteral("Amount:"), amountRow);
    notesField_ = new QPlainTextEdit(this);
    notesField_->setObjectName(QStringLiteral("notesField"));
    // Tab moves on to the next control instead of being typed into the note.
    notesField_->setTabChangesFocus(true);
    QFont notesFont = notesField_->font();
    notesFont.setPointSize(13);
    notesField_->setFont(notesFont);
    notesField_->setFixedHeight(90);
    form->addRow(QStringLiteral("Notes:"), notesField_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 12);
    buttons->addStretch();
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // Closes with 0 and writes nothing; save closes with 1.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(0); });
    connect(saveButton_, &QPushButton::clicked, this, &EstimateEditSheet::save);
    // The activated signal comes from a person's choice and not from setCurrentIndex, so filling
    // the popup in setupForLimit doesn't convert the amount.
    connect(estimateTypePopup_, &QComboBox::activated, this, &EstimateEditSheet::estimateTypeChanged);
}

AmountField* EstimateEditSheet::estimateField() const {
    return estimateCurrencyField_->amountField();
}

bool EstimateEditSheet::setupForLimit(const ObjectID& limitID) {
    ObjectContext& context = budgetController_.context();
    const std::optional<EstimateEditController::Fields> fields =
        EstimateEditController::setupForLimit(limitID, context);
    // Returns before any field is touched, so on false the dialog keeps its earlier contents and
    // must not be shown for this limit.
    if (!fields)
        return false;
    limitID_ = limitID;
    // The lookup and its budget need no null check here, because the controller has just found the
    // limit live. The length is kept so that switching the form needs no further lookup.
    months_ = CategoryLimit::findByID(limitID, context)->budget()->months();
    titleView_->setTitle(fields->title);
    titleView_->setSubtitle(fields->subtitle);
    estimateCurrencyField_->setCurrencyCode(General::homeCurrencyCode());
    estimateField()->setShouldAssumeSign(true);
    // Limits are kept in whole units, which saveFields enforces again by rounding.
    estimateField()->setNoCents(true);
    monthlySelected_ = fields->monthlySelected;
    estimateTypePopup_->setCurrentIndex(monthlySelected_ ? 1 : 0);
    estimateField()->setAmount(fields->amount);
    notesField_->setPlainText(fields->notes);
    estimateField()->setFocus(Qt::OtherFocusReason);
    estimateField()->selectAll();
    return true;
}

void EstimateEditSheet::estimateTypeChanged() {
    const bool monthlyChosen = estimateTypePopup_->currentIndex() == 1;
    // Choosing the entry already selected also sends the signal. Without this check a 12-month
    // amount of 1200, shown as 100 per month, would be divided again and become 8.
    if (monthlyChosen == monthlySelected_)
        return;
    // Converts what is in the field now, not the stored limit, so unsaved typing survives the
    // switch. Because monthly amounts are rounded, switching there and back can change the figure:
    // 1000 over 12 months becomes 83, then 996.
    const Decimal typed = estimateField()->interpretedAmount();
    estimateField()->setAmount(monthlyChosen ? EstimateEditController::monthlyAmountFor(typed, months_)
                                             : EstimateEditController::overallAmountFor(typed, months_));
    monthlySelected_ = monthlyChosen;
}

void EstimateEditSheet::save() {
    // The typed amount is taken as it stands, whether or not its field still has the focus.
    const std::optional<BudgetLimitEdit> edit =
        EstimateEditController::saveFields(limitID_, estimateField()->interpretedAmount(), monthlySelected_,
                                           notesField_->toPlainText(), budgetController_.context());
    // The dialog closes after the fields have been read and before the budget controller updates
    // the screen.
    done(1);
    // An edit lets the controller handle the one row; without one it sets itself up afresh, as the
    // row's limit no longer exists.
    if (edit)
        budgetController_.editSaved(*edit);
    else
        budgetController_.setup(); // the limit went away while the sheet was up
    AppController::mixpanelTrack(QStringLiteral("Budget: Change Estimate"));
}
