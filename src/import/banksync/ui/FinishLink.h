#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The done view of the bank link: the new links take effect with a pull of the bank's transactions; the
// person ends the flow or links another bank of the same country.
class FinishLink : public QWidget {
    Q_OBJECT
public:
    explicit FinishLink(const QString& countryCode, QWidget* parent = nullptr);

    QString countryCode() const { return countryCode_; }
    void done();
    void linkAnotherBank();

private:
    void pullAndEndSheet();

    QString countryCode_;
    QPushButton* doneButton_;
    QPushButton* linkAnotherBankButton_;
};
