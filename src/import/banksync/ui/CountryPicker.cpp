/*
 * Shows the sheet that asks for the bank's country and reports the answer as the dialog's result
 * number. The list is filled from one table, and each entry carries its tag as item data. Going on
 * ends the dialog with the chosen tag, and cancelling ends it with 0. countryCodeForTag reads the
 * same table to turn such a number into a two-letter code.
 */
#include "import/banksync/ui/CountryPicker.h"

#include "import/banksync/ui/SheetLabels.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
struct Country {
    int tag;
    const char* name;
    const char* code;
};
// Tags must be unique, as the lookup takes the first match, and must not be 0, which means
// cancelled; Escape also ends a QDialog with 0.
constexpr Country kCountries[] = {
    {1, "United States", "US"}, {2, "Canada", "CA"}, {3, "United Kingdom", "GB"}, {4, "Ireland", "IE"},
    {5, "France", "FR"},        {6, "Spain", "ES"},  {7, "Germany", "DE"},        {8, "Netherlands", "NL"}};
} // namespace

// Searches the table in order: 3 gives "GB", while 0 or 9 matches nothing and gives a null string.
QString CountryPicker::countryCodeForTag(int tag) {
    for (const Country& country : kCountries)
        if (country.tag == tag)
            return QString::fromLatin1(country.code);
    return {};
}

CountryPicker::CountryPicker(QWidget* parent) : QDialog(parent), countryPopUp_(new QComboBox(this)) {
    setObjectName(QStringLiteral("ConnectToBank"));
    setWindowTitle(QStringLiteral("Link a Bank"));
    countryPopUp_->setObjectName(QStringLiteral("countryPopUp"));
    // The tag travels as item data, so the result doesn't depend on an entry's position in the
    // list.
    for (const Country& country : kCountries)
        countryPopUp_->addItem(QString::fromLatin1(country.name), country.tag);

    auto* title = SheetLabels::title(QStringLiteral("Connect to Your Bank"), this);
    auto* explanation =
        SheetLabels::explanation(QStringLiteral("Tovalinder fetches your bank's new transactions through a "
                                                "secure bank-data service. Your bank sign-in is never stored "
                                                "on this computer."),
                                 this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Your bank's &country:"), countryPopUp_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* connect =
        buttons->addButton(QStringLiteral("C&onnect to Bank"), QDialogButtonBox::AcceptRole);
    connect->setObjectName(QStringLiteral("connectToBank"));
    connect->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton->setObjectName(QStringLiteral("cancel"));
    // The local button named connect hides the inherited function, so both calls must be
    // qualified.
    QObject::connect(connect, &QPushButton::clicked, this, &CountryPicker::connectToBank);
    QObject::connect(cancelButton, &QPushButton::clicked, this, &CountryPicker::cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(explanation);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    countryPopUp_->setFocus();
}

// With France selected this ends the sheet with 5. Without a current item, toInt() gives 0, the
// same as cancelling.
void CountryPicker::connectToBank() {
    done(countryPopUp_->currentData().toInt());
}

void CountryPicker::cancel() {
    done(0);
}
