/*
 * Builds a dialog with three password fields and lays it out for setting, changing or removing a
 * password. One set of widgets serves the three modes: prepare shows the rows a mode needs, sets
 * the texts and starts with the confirm button disabled. The sheet does not judge the entries;
 * typing and button clicks leave it as signals, and the owner answers through showError, hideError
 * and the confirm button. Neither button closes the dialog, and reject only reports, so the owner
 * has to call done.
 */
#include "shell/preferences/SetPasswordSheet.h"

#include "widgets/ModalTitleView.h"
#include "widgets/TrendsDefines.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The accessible name stays the same in every mode, while the visible label of the new password
// changes in prepare.
QLineEdit* secureField(QWidget* parent, const QString& name) {
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(name);
    field->setMinimumWidth(220);
    return field;
}
} // namespace

SetPasswordSheet::SetPasswordSheet(QWidget* parent)
    : QDialog(parent), titleView_(new ModalTitleView(this)),
      currentPasswordLabel_(new QLabel(QStringLiteral("Current Password:"), this)),
      currentPasswordField_(secureField(this, QStringLiteral("Current Password"))),
      passwordLabel_(new QLabel(QStringLiteral("Password:"), this)),
      passwordField_(secureField(this, QStringLiteral("Password"))),
      passwordAgainLabel_(new QLabel(QStringLiteral("Verify:"), this)),
      passwordAgainField_(secureField(this, QStringLiteral("Verify Password"))),
      errorMessageLabel_(new QLabel(this)), confirmPasswordButton_(new QPushButton(this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("setPasswordSheet"));
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);
    for (QLabel* label : {currentPasswordLabel_, passwordLabel_, passwordAgainLabel_})
        label->setTextFormat(Qt::PlainText);
    currentPasswordLabel_->setBuddy(currentPasswordField_);
    passwordLabel_->setBuddy(passwordField_);
    passwordAgainLabel_->setBuddy(passwordAgainField_);
    errorMessageLabel_->setTextFormat(Qt::PlainText);
    errorMessageLabel_->setWordWrap(true);
    // The palette is copied, changed in one colour and set back, so the label's other colours stay
    // as they were.
    QPalette errorPalette = errorMessageLabel_->palette();
    errorPalette.setColor(QPalette::WindowText, TrendsDefines::red());
    errorMessageLabel_->setPalette(errorPalette);
    // The error takes its room even while hidden, so that showing it does not move the buttons.
    QSizePolicy keepRoom = errorMessageLabel_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    errorMessageLabel_->setSizePolicy(keepRoom);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(currentPasswordLabel_, currentPasswordField_);
    form->addRow(passwordLabel_, passwordField_);
    form->addRow(passwordAgainLabel_, passwordAgainField_);

    // The box only arranges the buttons by role, in the platform's order. Its own accepted and
    // rejected signals are not connected, so a click is reported once.
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cancelButton_, QDialogButtonBox::RejectRole);
    buttons->addButton(confirmPasswordButton_, QDialogButtonBox::AcceptRole);
    // Enter in a field presses this button, but only while it is enabled.
    confirmPasswordButton_->setDefault(true);
    // The buttons report; the pane decides whether the sheet ends.
    connect(confirmPasswordButton_, &QPushButton::clicked, this, &SetPasswordSheet::confirmRequested);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton_, &QPushButton::clicked, this, &SetPasswordSheet::cancelRequested);
    for (QLineEdit* field : {currentPasswordField_, passwordField_, passwordAgainField_})
        connect(field, &QLineEdit::textChanged, this, &SetPasswordSheet::textChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(titleView_);
    layout->addLayout(form);
    layout->addWidget(errorMessageLabel_);
    layout->addWidget(buttons);
    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back. Hidden fields are passed over when tabbing.
    setTabOrder(currentPasswordField_, passwordField_);
    setTabOrder(passwordField_, passwordAgainField_);
    setTabOrder(passwordAgainField_, cancelButton_);
    setTabOrder(cancelButton_, confirmPasswordButton_);
    // Comes last because it touches nearly all the widgets made above; a new sheet is then in a
    // complete state before its first use.
    prepare(Mode::Set);
}

void SetPasswordSheet::prepare(Mode mode) {
    mode_ = mode;
    clearFields();
    hideError();
    const bool asksCurrent = mode != Mode::Set;
    const bool asksNew = mode != Mode::Remove;
    currentPasswordLabel_->setVisible(asksCurrent);
    currentPasswordField_->setVisible(asksCurrent);
    // The casts give the list a single element type, which the compiler cannot deduce from labels
    // and line edits together.
    for (QWidget* widget :
         {static_cast<QWidget*>(passwordLabel_), static_cast<QWidget*>(passwordField_),
          static_cast<QWidget*>(passwordAgainLabel_), static_cast<QWidget*>(passwordAgainField_)})
        widget->setVisible(asksNew);
    // Set on each call because the sheet is reused: after Change the label would otherwise still
    // say "New Password:" in Set mode. In Remove mode it is hidden.
    passwordLabel_->setText(mode == Mode::Change ? QStringLiteral("New Password:")
                                                 : QStringLiteral("Password:"));
    switch (mode) {
    case Mode::Set:
        titleView_->setTitle(QStringLiteral("Set a Password"));
        titleView_->setSubtitle(QStringLiteral("Tovalinder will ask for this password each time it opens."));
        confirmPasswordButton_->setText(QStringLiteral("Set Password"));
        break;
    case Mode::Change:
        titleView_->setTitle(QStringLiteral("Change Password"));
        titleView_->setSubtitle(
            QStringLiteral("Enter the current password, then the new one twice. The new password is asked "
                           "for from the next time Tovalinder opens."));
        confirmPasswordButton_->setText(QStringLiteral("Change Password"));
        break;
    case Mode::Remove:
        titleView_->setTitle(QStringLiteral("Turn Off the Password"));
        titleView_->setSubtitle(
            QStringLiteral("Enter the current password. Tovalinder will then open without asking for one."));
        confirmPasswordButton_->setText(QStringLiteral("Turn Off"));
        break;
    }
    // clearFields sends no textChanged, so the owner does not get to disable the button for the
    // emptied fields; it has to be done here.
    confirmPasswordButton_->setEnabled(false);
    // Follows the changes of rows and texts, so that the dialog shrinks to the single field of
    // Remove mode and grows again for the others.
    adjustSize();
}

void SetPasswordSheet::clearFields() {
    for (QLineEdit* field : {currentPasswordField_, passwordField_, passwordAgainField_}) {
        // Without the blocker each cleared field would emit textChanged, and the owner would judge
        // a half-emptied form. The blocker ends with each turn of the loop, so later typing is
        // reported as usual.
        const QSignalBlocker quiet(field);
        field->clear();
    }
}

void SetPasswordSheet::showError(const QString& text) {
    errorMessageLabel_->setText(text);
    errorMessageLabel_->show();
}

void SetPasswordSheet::hideError() {
    // The text stays in the label, and with it the room the label reserves while hidden.
    errorMessageLabel_->hide();
}

// QDialog sends Escape and a close request here. The base version is not called, since it would
// hide the dialog before the owner has emptied the fields; the owner's handler ends the sheet with
// done.
void SetPasswordSheet::reject() {
    emit cancelRequested();
}
