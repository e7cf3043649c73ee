#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class ModalTitleView;

// The sheet of the Security pane in which a password is set, changed or turned off. It holds the fields
// and shows what the pane tells it; the pane decides what a confirmation does and ends the sheet only
// when the keyring took the change. Every field is emptied whenever the sheet opens or ends, so no typed
// password outlives the sheet.
class SetPasswordSheet : public QDialog {
    Q_OBJECT
public:
    enum class Mode {
        Set,    // a first password: the password twice
        Change, // the current password, then the new one twice
        Remove, // the current password only
    };

    explicit SetPasswordSheet(QWidget* parent = nullptr);

    // Empties the fields, hides the error, lays the sheet out for the mode and disables the confirm
    // button.
    void prepare(Mode mode);
    Mode mode() const { return mode_; }
    void clearFields();
    void showError(const QString& text);
    void hideError();

    ModalTitleView* titleView() const { return titleView_; }
    QLineEdit* currentPasswordField() const { return currentPasswordField_; }
    QLabel* passwordLabel() const { return passwordLabel_; }
    QLineEdit* passwordField() const { return passwordField_; }
    QLineEdit* passwordAgainField() const { return passwordAgainField_; }
    QLabel* errorMessageLabel() const { return errorMessageLabel_; }
    QPushButton* confirmPasswordButton() const { return confirmPasswordButton_; }

signals:
    // A field's text changed; the pane decides what the confirm button allows.
    void textChanged();
    void confirmRequested();
    void cancelRequested();

protected:
    // Escape and the window's close button cancel, as the Cancel button does.
    void reject() override;

private:
    Mode mode_ = Mode::Set;
    ModalTitleView* titleView_;
    QLabel* currentPasswordLabel_;
    QLineEdit* currentPasswordField_;
    QLabel* passwordLabel_;
    QLineEdit* passwordField_;
    QLabel* passwordAgainLabel_;
    QLineEdit* passwordAgainField_;
    QLabel* errorMessageLabel_;
    QPushButton* confirmPasswordButton_;
    QPushButton* cancelButton_;
};
