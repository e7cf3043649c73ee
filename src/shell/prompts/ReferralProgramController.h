#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The form that asks the maker's server to send referral-programme information to an e-mail address.
// The address is sent as typed (the server judges it), with the install identifier; the submit button
// stays disabled while the request runs. A failure of any kind is shown in an alert and leaves the form
// open with the address in its field; success closes the form and thanks the person.
class ReferralProgramController : public QWidget {
    Q_OBJECT
public:
    ReferralProgramController();

    void okay();
    void cancel();

    QLineEdit* emailField() const { return emailField_; }
    QPushButton* submitButton() const { return submitButton_; }

private:
    QLineEdit* emailField_ = nullptr;
    QPushButton* submitButton_ = nullptr;
};
