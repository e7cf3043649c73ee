#pragma once

#include <QDialog>
#include <QString>

class QComboBox;

// The country sheet that starts linking a bank: the person picks the bank's country. The sheet ends with
// the country's tag (1 to 8) when they go on, with 0 when they cancel.
class CountryPicker : public QDialog {
    Q_OBJECT
public:
    explicit CountryPicker(QWidget* parent = nullptr);

    // The two-letter code sent for a tag; empty for any other number.
    static QString countryCodeForTag(int tag);

    QComboBox* countryPopUp() const { return countryPopUp_; }
    void connectToBank();
    void cancel();

private:
    QComboBox* countryPopUp_;
};
