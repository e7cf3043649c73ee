/*
 * Builds the shared form and carries its values both ways: setFields fills the widgets, and fields
 * reads them afresh at each call, so the widgets themselves hold the state. Confirming passes two
 * gates in order, the typed day and then the length of the period, before the dialog ends with 1.
 * The static save step works through the shared AppController and needs no sheet.
 */
#include "planning/budget/BudgetPeriodSheet.h"

#include "model/Budget.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/SourceList.h"
#include "widgets/Alerts.h"
#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

BudgetPeriodSheet::BudgetPeriodSheet(const QString& title, const QString& confirmTitle, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    titleView_ = new ModalTitleView(this);
    titleView_->setTitle(title);
    layout->addWidget(titleView_);
    auto* form = new QFormLayout;
    form->setContentsMargins(20, 8, 20, 8);
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName(QStringLiteral("nameField"));
    form->addRow(QStringLiteral("Name:"), nameField_);
    startDateField_ = new DLDatePicker(this);
    startDateField_->setObjectName(QStringLiteral("startDateField"));
    form->addRow(QStringLiteral("Start date:"), startDateField_);
    monthsField_ = new QLineEdit(this);
    monthsField_->setObjectName(QStringLiteral("monthsField"));
    // The range admits zero and negative numbers on purpose of the check in confirm: a typed 0 or
    // -3 gets as far as the button and is answered there with the alert.
    monthsField_->setValidator(new QIntValidator(-9999, 9999, monthsField_));
    form->addRow(QStringLiteral("Months:"), monthsField_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 12);
    extraButton_ = new QPushButton(this);
    extraButton_->hide();
    buttons->addWidget(extraButton_);
    buttons->addStretch();
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    confirmButton_ = new QPushButton(confirmTitle, this);
    confirmButton_->setDefault(true);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(0); });
    connect(confirmButton_, &QPushButton::clicked, this, &BudgetPeriodSheet::confirm);
}

void BudgetPeriodSheet::setFields(const BudgetPeriodFields& fields) {
    nameField_->setText(fields.name);
    startDateField_->setDateValue(fields.startDate);
    monthsField_->setText(QString::number(fields.months));
    nameField_->selectAll();
    nameField_->setFocus(Qt::OtherFocusReason);
}

void BudgetPeriodSheet::showMonthsReadOnly() {
    monthsField_->setReadOnly(true);
    monthsField_->setFrame(false);
    monthsField_->setFocusPolicy(Qt::NoFocus);
    monthsField_->setBackgroundRole(QPalette::Window);
    monthsField_->setAutoFillBackground(false);
    QPalette colors = monthsField_->palette();
    // A line edit fills its inside with the Base brush, so a transparent one lets the window show
    // through.
    colors.setBrush(QPalette::Base, Qt::transparent);
    monthsField_->setPalette(colors);
}

BudgetPeriodFields BudgetPeriodSheet::fields() const {
    // Text that is no number converts to 0, so an empty months field fails hasValidPeriod just as
    // a typed 0 does.
    return {nameField_->text(), startDateField_->dateValue(), monthsField_->text().trimmed().toLongLong()};
}

void BudgetPeriodSheet::confirm() {
    // This comes before fields() is read, so that a day still being typed counts; on false the
    // sheet stays open and the period is not checked.
    if (!DLDatePicker::commitTypedDaysIn(this))
        return;
    if (!fields().hasValidPeriod()) {
        Alerts::run({QStringLiteral("Invalid period"),
                     QStringLiteral("Period has to be at least one month."),
                     {QStringLiteral("OK")},
                     0,
                     false},
                    this);
        return;
    }
    done(1);
}

void BudgetPeriodSheet::saveAndSelectInSidebar(Budget* budget) {
    AppController* app = AppController::shared();
    if (app == nullptr)
        return;
    app->save();
    if (app->window() == nullptr)
        return;
    SourceList* sidebar = app->window()->sourceList();
    // The list is reloaded before the selection, so that a budget just made has a row to select.
    // Without a window the save above has still been done.
    sidebar->reloadData();
    sidebar->selectItem(SidebarItem{SidebarItem::Kind::Budget, budget->objectID()});
}
