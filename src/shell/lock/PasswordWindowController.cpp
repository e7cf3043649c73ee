/*
 * Shows one of two pages, the password prompt or the keyring problem, and reports the outcome
 * through a callback. tryAgain picks the page from the keyring's state, unlock checks the typed
 * password, and refuse handles a wrong one, with a wait that endWait lifts. Success, cancelling
 * and closing all meet in finish, which acts once and disposes of the window.
 */
#include "shell/lock/PasswordWindowController.h"

#include "model/ApplicationPassword.h"
#include "shell/AppController.h"
#include "shell/lock/UnlockDelay.h"
#include "shell/prompts/PromptLayout.h"
#include "store/CoreDataController.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by all windows of this class, so a unit set for a test stays until it is set again.
std::chrono::milliseconds delayUnit = std::chrono::seconds(1);

constexpr int kWindowWidth = 420;
constexpr int kShakeMs = 500;

const QString kPrompt = QStringLiteral("Enter your password to open Tovalinder.");

} // namespace

PasswordWindowController::PasswordWindowController(std::function<void(bool)> finished)
    : QWidget(nullptr, Qt::Dialog), finished_(std::move(finished)) {
    setWindowTitle(QStringLiteral("Tovalinder"));
    setWindowModality(Qt::ApplicationModal);
    pages_ = new QStackedWidget(this);
    passwordPage_ = buildPasswordPage();
    keyringPage_ = buildKeyringPage();
    pages_->addWidget(passwordPage_);
    pages_->addWidget(keyringPage_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    // With the width fixed, only the height changes when showPage adjusts the size.
    setFixedWidth(kWindowWidth);

    waitTimer_ = new QTimer(this);
    waitTimer_->setSingleShot(true);
    connect(waitTimer_, &QTimer::timeout, this, &PasswordWindowController::endWait);

    // Comes last because it switches pages and sets the focus, so both pages must exist. The
    // window thus has the right page before it is first shown.
    tryAgain();
}

PasswordWindowController::~PasswordWindowController() = default;

void PasswordWindowController::setDelayUnitForTesting(std::chrono::milliseconds unit) {
    // A zero or negative unit restores the default second; otherwise the waits would vanish.
    delayUnit = unit.count() > 0 ? unit : std::chrono::milliseconds(std::chrono::seconds(1));
}

void PasswordWindowController::showAtLaunch(std::function<void(bool)> finished) {
    // No parent owns the window and no pointer to it is kept: it deletes itself, through finish or
    // on closing.
    auto* window = new PasswordWindowController(std::move(finished));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* PasswordWindowController::buildPasswordPage() {
    auto* page = new QWidget(this);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), page);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    unlockButton_ = new QPushButton(QStringLiteral("Unlock"), page);
    unlockButton_->setObjectName(QStringLiteral("unlockButton"));
    QVBoxLayout* column =
        PromptLayout::build(page, QStringLiteral("Tovalinder is locked"), {}, {cancelButton_, unlockButton_});
    // The label is kept as a member because refuse replaces its text during a wait and endWait
    // puts the prompt back.
    messageLabel_ = PromptLayout::plainLabel(kPrompt, page);
    passwordField_ = new QLineEdit(page);
    passwordField_->setEchoMode(QLineEdit::Password);
    passwordField_->setPlaceholderText(QStringLiteral("Password"));
    passwordField_->setAccessibleName(QStringLiteral("Password"));
    PromptLayout::addToColumn(column, messageLabel_);
    PromptLayout::addToColumn(column, passwordField_);
    connect(unlockButton_, &QPushButton::clicked, this, &PasswordWindowController::unlock);
    connect(passwordField_, &QLineEdit::returnPressed, this, &PasswordWindowController::unlock);
    connect(cancelButton_, &QPushButton::clicked, this, &PasswordWindowController::cancel);
    return page;
}

QWidget* PasswordWindowController::buildKeyringPage() {
    auto* page = new QWidget(this);
    quitButton_ = new QPushButton(QStringLiteral("Quit"), page);
    quitButton_->setObjectName(QStringLiteral("quitButton"));
    tryAgainButton_ = new QPushButton(QStringLiteral("Try Again"), page);
    tryAgainButton_->setObjectName(QStringLiteral("tryAgainButton"));
    QVBoxLayout* column = PromptLayout::build(
        page, QStringLiteral("Your keyring cannot be reached"),
        QStringLiteral("Tovalinder is locked with a password, which is kept in your keyring. Unlock or start "
                       "your keyring, then try again."),
        {quitButton_, tryAgainButton_});
    keyringDetailLabel_ = PromptLayout::plainLabel(QString(), page);
    keyringDetailLabel_->setForegroundRole(QPalette::PlaceholderText);
    PromptLayout::addToColumn(column, keyringDetailLabel_);
    connect(tryAgainButton_, &QPushButton::clicked, this, &PasswordWindowController::tryAgain);
    connect(quitButton_, &QPushButton::clicked, this, &PasswordWindowController::cancel);
    return page;
}

bool PasswordWindowController::isShowingKeyringProblem() const {
    // The page on display is the only record of the problem, so no separate flag can disagree with
    // it.
    return pages_->currentWidget() == keyringPage_;
}

bool PasswordWindowController::isWaiting() const {
    // The running timer is itself the waiting state: it goes inactive when it fires or when finish
    // stops it.
    return waitTimer_->isActive();
}

void PasswordWindowController::showKeyringProblem(const QString& problem) {
    keyringDetailLabel_->setText(problem);
    // Without a detail text the label is hidden, so it takes no room in the page's height.
    keyringDetailLabel_->setVisible(!problem.isEmpty());
    showPage(keyringPage_);
    tryAgainButton_->setFocus();
}

void PasswordWindowController::showPasswordPage() {
    showPage(passwordPage_);
    passwordField_->setFocus();
}

void PasswordWindowController::showPage(QWidget* page) {
    // The window takes the height of the page it shows, not of the taller one.
    for (QWidget* each : {passwordPage_, keyringPage_})
        each->setSizePolicy(QSizePolicy::Preferred,
                            each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    pages_->setCurrentWidget(page);
    // Must follow the new size policies and the page switch, since the size is computed from both.
    adjustSize();
}

// Reads the keyring's state afresh on each call, so a keyring unlocked since the last try leads to
// the password page. The count of wrong passwords is kept.
void PasswordWindowController::tryAgain() {
    QString problem;
    // Only the right password opens the lock: a keyring that now says no password is set keeps it shut
    // too, since the window shows only when one was.
    if (ApplicationPassword::state(&problem) == ApplicationPassword::State::Set)
        showPasswordPage();
    else
        showKeyringProblem(problem);
}

void PasswordWindowController::unlock() {
    // Disabled controls do not stop a direct call, so the state is checked here too. During a wait
    // the password is not even compared.
    if (done_ || isWaiting() || isShowingKeyringProblem())
        return;
    QString problem;
    switch (ApplicationPassword::check(passwordField_->text(), &problem)) {
    case ApplicationPassword::Verdict::Matches:
        finish(true);
        return;
    // An unreachable keyring is not a wrong password: it adds nothing to failures_ and starts no
    // wait.
    case ApplicationPassword::Verdict::Unreachable:
        showKeyringProblem(problem);
        return;
    case ApplicationPassword::Verdict::DoesNotMatch:
        refuse();
        return;
    }
}

void PasswordWindowController::refuse() {
    // Counted before the delay is computed, which expects the current failure included. With a
    // unit of one second, failures 1 and 2 cost nothing, the 3rd 1 s, the 4th 2 s, the 5th 4 s,
    // the 8th 32 s, and from the 9th on 60 s.
    ++failures_;
    shake();
    const std::chrono::milliseconds wait = UnlockDelay::afterFailures(failures_, delayUnit);
    // Without a wait the field stays usable and the prompt unchanged; the shake alone tells of the
    // mistake.
    if (wait.count() == 0)
        return;
    passwordField_->setEnabled(false);
    unlockButton_->setEnabled(false);
    messageLabel_->setText(QStringLiteral("That password is not right. Wait a moment before trying again."));
    waitTimer_->start(wait);
}

void PasswordWindowController::endWait() {
    passwordField_->setEnabled(true);
    unlockButton_->setEnabled(true);
    messageLabel_->setText(kPrompt);
    // Disabling the field took its focus away, so it is given back; selecting the old text lets
    // the next typing replace it.
    passwordField_->setFocus();
    passwordField_->selectAll();
}

void PasswordWindowController::shake() {
    auto* animation = new QPropertyAnimation(this, "pos", this);
    const QPoint origin = pos();
    // Five percent of the width: 420 pixels give 21. The minimum of 1 keeps a very narrow window
    // moving.
    const int offset = qMax(1, width() * 5 / 100);
    animation->setDuration(kShakeMs);
    animation->setStartValue(origin);
    // Three swings, left then right, at 1/7 to 6/7 of the duration. The start and end values
    // return the window to the position it had when the shake began.
    for (int step = 0; step < 3; ++step) {
        animation->setKeyValueAt((2 * step + 1) / 7.0, origin - QPoint(offset, 0));
        animation->setKeyValueAt((2 * step + 2) / 7.0, origin + QPoint(offset, 0));
    }
    animation->setEndValue(origin);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PasswordWindowController::cancel() {
    finish(false);
}

void PasswordWindowController::closeEvent(QCloseEvent* event) {
    // Closing by the window's own button counts as cancelling; after finish there is nothing left
    // to report.
    if (!done_)
        finish(false);
    event->accept();
}

void PasswordWindowController::finish(bool unlocked) {
    if (done_)
        return;
    // Set before anything else, so a close or cancel that arrives during the steps below cannot
    // report a second outcome.
    done_ = true;
    // Keeps endWait from firing on a window that is already finished.
    waitTimer_->stop();
    passwordField_->clear();
    if (unlocked)
        if (AppController* app = AppController::shared())
            app->coreDataController().setIsExistingUser(true);
    // The callback may end the process or open the main window; the window goes first either way.
    std::function<void(bool)> finished = std::move(finished_);
    // The callback now sits in a local variable, so calling it no longer depends on the window's
    // members. deleteLater is used because finish can run inside a signal or event handler of this
    // very window.
    hide();
    deleteLater();
    if (finished)
        finished(unlocked);
}
