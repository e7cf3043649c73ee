/*
 * Builds the password pane and carries a request from its check box or button through a sheet to
 * the keyring and back. A click opens the sheet in one of three modes, controlTextDidChange
 * decides when it can be confirmed, and confirmSetPassword checks the entries and calls
 * ApplicationPassword. finishKeyringChange then closes the sheet or leaves it open. The pane keeps
 * no copy of the password state: updateMainViewState reads it anew from ApplicationPassword and
 * sets the widgets from it.
 */
#include "shell/preferences/SecurityController.h"

#include "model/ApplicationPassword.h"
#include "widgets/Alerts.h"
#include "widgets/NamedImages.h"
#include "widgets/Sheets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Plain text matters for keyringMessage_, which can carry a problem description: markup characters
// in it are shown as they are.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

SecurityController::SecurityController() = default;

SecurityController::~SecurityController() {
    // The parent widget may have deleted the view already; the pointer is then null and the delete
    // does nothing.
    delete view_.data();
}

QString SecurityController::title() const {
    return QCoreApplication::translate("PreferencePanes", "Security");
}

QString SecurityController::identifier() const {
    return QStringLiteral("SecurityPane");
}

QIcon SecurityController::image() const {
    return NamedImages::templateIcon(QStringLiteral("lockIcon"));
}

QWidget* SecurityController::view() {
    // installPanes calls view() several times and has to get the same widget each time.
    if (!view_)
        buildView();
    return view_;
}

void SecurityController::buildView() {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("securityPane"));
    enablePasswordButton_ = new QCheckBox(QStringLiteral("Ask for a password when Tovalinder opens"), view_);
    infoMessage_ = wrappedLabel(
        QStringLiteral("With a password set, Tovalinder shows nothing of your finances until the password "
                       "is entered."),
        view_);
    guardNote_ = wrappedLabel(
        QStringLiteral("The password locks Tovalinder's window only. It does not encrypt your data files: "
                       "anyone who can open the files in your home folder, or your backups, can read them."),
        view_);
    guardNote_->setForegroundRole(QPalette::PlaceholderText);
    guardNote_->setObjectName(QStringLiteral("guardNote"));
    keyringMessage_ = wrappedLabel(QString(), view_);
    keyringMessage_->setObjectName(QStringLiteral("keyringMessage"));
    changePasswordButton_ = new QPushButton(QStringLiteral("Change Password…"), view_);
    changePasswordButton_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(enablePasswordButton_);
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(24, 0, 0, 0);
    indented->setSpacing(10);
    indented->addWidget(infoMessage_);
    indented->addWidget(keyringMessage_);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(changePasswordButton_);
    buttonRow->addStretch(1);
    indented->addLayout(buttonRow);
    indented->addWidget(guardNote_);
    layout->addLayout(indented);
    layout->addStretch(1);
    view_->setMinimumWidth(460);

    // `clicked` comes from the person only, never from updateMainViewState setting the box.
    connect(enablePasswordButton_, &QCheckBox::clicked, this, &SecurityController::enablePasswordClicked);
    connect(changePasswordButton_, &QPushButton::clicked, this, &SecurityController::changePassword);
    // The filter and the first update come last because both lead to updateMainViewState, which
    // uses the widgets made above.
    view_->installEventFilter(this);
    updateMainViewState();
}

// Passing the event on to the base lets the view still handle its own show event.
bool SecurityController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show)
        updateMainViewState();
    return QObject::eventFilter(watched, event);
}

void SecurityController::updateMainViewState() {
    // reloadData can come before the view is built, when the widget pointers are still null.
    if (!view_)
        return;
    QString problem;
    const ApplicationPassword::State state = ApplicationPassword::state(&problem);
    // Set checks the box and shows the change button; None clears the box and shows the
    // explanation; Unavailable clears and disables the box and shows the keyring message. A clear
    // box therefore means "no password" only while it is enabled.
    const bool hasPassword = state == ApplicationPassword::State::Set;
    const bool reachable = state != ApplicationPassword::State::Unavailable;
    enablePasswordButton_->setChecked(hasPassword);
    enablePasswordButton_->setEnabled(reachable);
    changePasswordButton_->setVisible(hasPassword);
    infoMessage_->setVisible(state == ApplicationPassword::State::None);
    keyringMessage_->setVisible(!reachable);
    // The + binds tighter than the ?:, so the bracketed problem belongs to the unreachable case
    // alone, and an empty problem adds no brackets.
    keyringMessage_->setText(
        reachable ? QString()
                  : QStringLiteral("Your keyring cannot be reached, so the password cannot be set or changed "
                                   "now. Unlock your keyring and open this pane again.") +
                        (problem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(problem)));
}

// `on` is the state the click has already given the box, so it tells what is wanted: true opens
// the sheet to set a password, false to remove it.
void SecurityController::enablePasswordClicked(bool on) {
    // The box shows the stored state until a sheet confirms the change.
    enablePasswordButton_->setChecked(!on);
    showPasswordSheet(on ? SetPasswordSheet::Mode::Set : SetPasswordSheet::Mode::Remove);
}

void SecurityController::changePassword() {
    showPasswordSheet(SetPasswordSheet::Mode::Change);
}

void SecurityController::showPasswordSheet(SetPasswordSheet::Mode mode) {
    // The sheet is made once and reused, so the signals are connected only here; connecting at
    // each opening would run the handlers several times per click.
    if (!setPasswordSheet_) {
        setPasswordSheet_ = new SetPasswordSheet(view_->window());
        connect(setPasswordSheet_, &SetPasswordSheet::textChanged, this,
                &SecurityController::controlTextDidChange);
        connect(setPasswordSheet_, &SetPasswordSheet::confirmRequested, this,
                &SecurityController::confirmSetPassword);
        connect(setPasswordSheet_, &SetPasswordSheet::cancelRequested, this,
                &SecurityController::cancelSetPassword);
    }
    // The mode has to be in place before the sheet opens, because it decides which fields are
    // visible and empties them.
    setPasswordSheet_->prepare(mode);
    Sheets::begin(setPasswordSheet_, view_->window(), [](int) {});
    // Set mode hides the current password field, so the focus goes to the first field that can be
    // seen.
    QLineEdit* first = mode == SetPasswordSheet::Mode::Set ? setPasswordSheet_->passwordField()
                                                           : setPasswordSheet_->currentPasswordField();
    first->setFocus(Qt::OtherFocusReason);
}

void SecurityController::controlTextDidChange() {
    SetPasswordSheet* sheet = setPasswordSheet_;
    // An error speaks of the entries as they were confirmed, so the first edit afterwards takes it
    // away.
    sheet->hideError();
    const bool current = !sheet->currentPasswordField()->text().isEmpty();
    // One filled field is enough to enable the button; a difference between the two is reported on
    // confirming. With "abc" and an empty second field, Set can be pressed and answers that the
    // passwords do not match.
    const bool either =
        !sheet->passwordField()->text().isEmpty() || !sheet->passwordAgainField()->text().isEmpty();
    bool enabled = false;
    switch (sheet->mode()) {
    case SetPasswordSheet::Mode::Set:
        enabled = either;
        break;
    case SetPasswordSheet::Mode::Change:
        enabled = current && either;
        break;
    case SetPasswordSheet::Mode::Remove:
        enabled = current;
        break;
    }
    sheet->confirmPasswordButton()->setEnabled(enabled);
}

void SecurityController::confirmSetPassword() {
    SetPasswordSheet* sheet = setPasswordSheet_;
    // A disabled button means the entries do not meet the mode's needs, so a direct call stops
    // here as well.
    if (!sheet || !sheet->confirmPasswordButton()->isEnabled())
        return;
    const SetPasswordSheet::Mode mode = sheet->mode();
    // The current password is checked before anything is removed or replaced; Set has none to
    // compare. Selecting the wrong entry lets the next keystroke replace it, and does not count as
    // an edit, so the error stays.
    if (mode != SetPasswordSheet::Mode::Set &&
        !ApplicationPassword::passwordMatches(sheet->currentPasswordField()->text())) {
        sheet->showError(QStringLiteral("The current password is not right."));
        sheet->currentPasswordField()->selectAll();
        sheet->currentPasswordField()->setFocus();
        return;
    }
    if (mode == SetPasswordSheet::Mode::Remove) {
        finishKeyringChange(ApplicationPassword::removePassword(),
                            QStringLiteral("The password could not be turned off."));
        return;
    }
    // The button was enabled by at least one non-empty field, so two equal entries cannot both be
    // empty.
    if (sheet->passwordField()->text() != sheet->passwordAgainField()->text()) {
        sheet->showError(
            QStringLiteral("The passwords do not match. Type the same password in both fields."));
        return;
    }
    finishKeyringChange(ApplicationPassword::setPassword(sheet->passwordField()->text()),
                        mode == SetPasswordSheet::Mode::Change
                            ? QStringLiteral("The password could not be changed.")
                            : QStringLiteral("The password could not be set."));
}

void SecurityController::finishKeyringChange(const std::optional<Error>& refusal, const QString& message) {
    if (!refusal) {
        endSheet(QDialog::Accepted);
        return;
    }
    // The keyring kept what it held before; the sheet stays with what was typed, to try again or cancel.
    Alerts::run({message, refusal->localizedDescription, {}, 0, false}, setPasswordSheet_);
    // The state is read again after a refusal too, since the keyring may have become unreachable.
    updateMainViewState();
}

// Escape and the close button arrive here as well, through SetPasswordSheet::reject.
void SecurityController::cancelSetPassword() {
    endSheet(QDialog::Rejected);
}

void SecurityController::endSheet(int returnCode) {
    if (setPasswordSheet_) {
        // The sheet is only hidden and kept for reuse, so the typed passwords are emptied before
        // it ends. done() does not go through reject(), which would emit cancelRequested and lead
        // back here.
        setPasswordSheet_->clearFields();
        setPasswordSheet_->done(returnCode);
    }
    // After an accepted change this is what moves the check box, which enablePasswordClicked had
    // put back.
    updateMainViewState();
}
