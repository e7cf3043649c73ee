#pragma once

#include "platform/foundation/Error.h"
#include "shell/preferences/PreferencePane.h"
#include "shell/preferences/SetPasswordSheet.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

// The Security pane: the password that locks Tovalinder at launch, set, changed and turned off here. The
// pane has two states, "no password" (box off, the explanation shown, no change button) and "password
// set" (box on, the change button shown); a keyring that cannot be reached disables the box and says so.
//
// Setting a first password asks for it twice. Changing it and turning it off first ask for the current
// one, so that a person who finds the window unlocked cannot take the lock away or replace it. A sheet
// ends only when the keyring took the change: a refusal is shown in an alert and the sheet stays open
// with what was typed. The pane says plainly that the lock guards the window, not the data files.
class SecurityController : public QObject, public PreferencePane {
    Q_OBJECT
public:
    SecurityController();
    ~SecurityController() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;
    void reloadData() override { updateMainViewState(); }

    void enablePasswordClicked(bool on);
    void changePassword();
    void confirmSetPassword();
    void cancelSetPassword();
    void controlTextDidChange();
    void updateMainViewState();
    void showPasswordSheet(SetPasswordSheet::Mode mode);

    QCheckBox* enablePasswordButton() const { return enablePasswordButton_; }
    QLabel* infoMessage() const { return infoMessage_; }
    QPushButton* changePasswordButton() const { return changePasswordButton_; }
    // Null until the sheet is first shown.
    SetPasswordSheet* setPasswordSheet() const { return setPasswordSheet_; }

protected:
    // The keyring may have changed while the pane was away: it is read again each time the pane shows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void endSheet(int returnCode);
    // Ends the sheet when the keyring took the change, else tells why and keeps the sheet open.
    void finishKeyringChange(const std::optional<Error>& refusal, const QString& message);

    QPointer<QWidget> view_;
    QCheckBox* enablePasswordButton_ = nullptr;
    QLabel* infoMessage_ = nullptr;
    QLabel* guardNote_ = nullptr;
    QLabel* keyringMessage_ = nullptr;
    QPushButton* changePasswordButton_ = nullptr;
    QPointer<SetPasswordSheet> setPasswordSheet_;
};
