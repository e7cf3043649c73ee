/*
 * Shows one reusable form that sends a typed e-mail address and the install identifier to a
 * server, and reports the outcome in an alert. showForm() makes the form or brings back the hidden
 * one; a click on Submit, or Return in the field, leads to okay(), which starts the request and
 * hands it a callback for the reply. The submit button's enabled state doubles as the mark that a
 * request is running.
 */
#include "shell/prompts/ReferralProgramController.h"

#include "platform/analytics/InstallIdentifier.h"
#include "platform/analytics/ServiceSettings.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/cloud/ReferralService.h"
#include "shell/prompts/PromptLayout.h"
#include "widgets/Alerts.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The pointer empties itself when the main window deletes the form as its child, so the next
// showForm() builds a new one instead of touching a deleted object.
QPointer<ReferralProgramController>& made() {
    static QPointer<ReferralProgramController> form;
    return form;
}
} // namespace

ReferralProgramController::ReferralProgramController(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Referral Program"));
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    submitButton_ = new QPushButton(QStringLiteral("Submit"), this);
    QVBoxLayout* column = PromptLayout::build(
        this, QStringLiteral("Tell a friend about Tovalinder"),
        QStringLiteral("Enter your e-mail address and we will send you the details of the referral program."),
        {cancelButton, submitButton_});
    emailField_ = new QLineEdit(this);
    emailField_->setPlaceholderText(QStringLiteral("E-mail address"));
    emailField_->setAccessibleName(QStringLiteral("E-mail address"));
    PromptLayout::addToColumn(column, emailField_);
    setFixedWidth(440);
    connect(submitButton_, &QPushButton::clicked, this, &ReferralProgramController::okay);
    connect(cancelButton, &QPushButton::clicked, this, &ReferralProgramController::cancel);
}

bool ReferralProgramController::isAvailable() {
    return !ServiceSettings::address(ServiceSettings::serverAddressKey).isEmpty();
}

void ReferralProgramController::showForm() {
    if (!isAvailable())
        return;
    if (!made()) {
        AppController* app = AppController::shared();
        // Over the main window and gone with it.
        made() = new ReferralProgramController(app ? app->window() : nullptr);
    }
    made()->show();
    made()->raise();
    made()->activateWindow();
    // With the focus in the field no button has it, so Return goes straight to okay().
    made()->emailField()->setFocus(Qt::OtherFocusReason);
}

void ReferralProgramController::okay() {
    // Return calls okay() without a click, so the disabled button alone would not keep a second
    // request from starting while the first runs.
    if (!submitButton_->isEnabled())
        return;
    submitButton_->setEnabled(false);
    // The reply may come after the form is gone; this pointer is then null and the callback does
    // nothing.
    QPointer<ReferralProgramController> self(this);
    ReferralService::requestReferralInfo(
        emailField_->text(), InstallIdentifier::value(),
        [self](const std::optional<QString>& error) {
            if (!self)
                return;
            self->submitButton_->setEnabled(true);
            if (error) {
                Alerts::run({QStringLiteral("An error occurred during submission."), *error, {}, 0, true},
                            self);
                return;
            }
            self->hide();
            Alerts::run({QStringLiteral("Thank you."),
                         QStringLiteral("We've sent you an email with information to participate in the "
                                        "referral program."),
                         {},
                         0,
                         false});
        },
        this);
}

void ReferralProgramController::cancel() {
    // Hiding keeps the form and the typed address for the next showForm(). A request under way is
    // not stopped: its callback still finds the form and shows its alert.
    hide();
}

void ReferralProgramController::keyPressEvent(QKeyEvent* event) {
    if (!PromptLayout::handleDialogKey(
            this, event, [this] { okay(); }, [this] { cancel(); }))
        QWidget::keyPressEvent(event);
}
