#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The form that asks the maker's server to send referral-programme information to an e-mail address.
// The address is sent as typed (the server judges it), with the install identifier; the submit button
// stays disabled while the request runs. A failure of any kind is shown in an alert and leaves the form
// open with the address in its field; success closes the form and thanks the person. The form is offered
// (Help menu) only while the maker's server has an address.
class ReferralProgramController : public QWidget {
    Q_OBJECT
public:
    explicit ReferralProgramController(QWidget* parent = nullptr);

    // Whether there is a server to ask.
    static bool isAvailable();
    // The one form of the main window, made on first use and kept with what it holds; hidden by its
    // buttons and brought back to the front here. Nothing while there is no server to ask.
    static void showForm();

    void okay();
    void cancel();

    QLineEdit* emailField() const { return emailField_; }
    QPushButton* submitButton() const { return submitButton_; }

protected:
    // Return submits (the default button), Escape cancels.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* emailField_ = nullptr;
    QPushButton* submitButton_ = nullptr;
};
