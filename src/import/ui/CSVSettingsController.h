#pragma once

#include "import/AccountDictionary.h"
#include "import/ActivityDictionary.h"
#include "import/SimpleCSVParser.h"
#include "widgets/Alerts.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The state of the CSV column-mapping view: the file's rows, which field each column holds, the three
// options and the remember choice; which fields a mapping still needs, the instruction, and the reading
// of the rows once the person confirms. A column holds at most one field and a field one column. Turning
// an option on or off drops the mapped fields it no longer offers. A bank import needs a payee; an
// import from another application may also place the category, notes and check number. Mapping Amount on
// a column of amounts without a minus sign, in a file with a column of debit and credit words, places that
// column as the amount's sign.
class CSVSettingsController : public QObject {
    Q_OBJECT
public:
    // The result of the confirmation: the import record, or the alert that says which text does not read.
    struct ImportAttempt {
        std::optional<ActivityDictionary> activity; // a bank import
        std::optional<AccountDictionary> account;   // an import from another application
        std::optional<QVariantMap> settings;        // none when the remember box is off
        std::optional<AlertRequest> alert;
    };

    bool isImportFromBank() const { return isImportFromBank_; }
    void setIsImportFromBank(bool fromBank) { isImportFromBank_ = fromBank; }
    // Those of the target account's currency: they settle how amounts read when the file does not tell.
    void setCurrencyDecimals(int decimals) { currencyDecimals_ = decimals; }

    // A new file: no mapping, every option off, remember on.
    void setupWithRows(const CSVRows& rows);
    const CSVRows& rows() const { return rows_; }
    int columnCount() const { return rows_.isEmpty() ? 0 : int(rows_.first().size()); }

    QStringList availableFields() const;
    QStringList requiredFields() const;
    static QString titleForField(const QString& field);
    QStringList fieldsNotYetMapped() const;
    bool allRequiredFieldsAreMapped() const;
    std::optional<QString> fieldMappedToColumnIndex(int column) const;
    const QVariantMap& columnMapping() const { return columnMapping_; }
    // Places the field on the column (none: the column holds no field), taking it off any other column.
    void mapColumn(int column, const std::optional<QString>& field);

    bool hasHeader() const { return hasHeader_; }
    void setHasHeader(bool on);
    bool separateAmountSign() const { return separateAmountSign_; }
    void setSeparateAmountSign(bool on);
    bool separateDepositWithdrawal() const { return separateDepositWithdrawal_; }
    void setSeparateDepositWithdrawal(bool on);
    bool rememberSetting() const { return rememberSetting_; }
    void setRememberSetting(bool on) { rememberSetting_ = on; }
    // Which side of the sign column is negative: debit (false, the first choice) or credit.
    bool creditIsNegative() const { return creditIsNegative_; }
    void setCreditIsNegative(bool on);
    // The two options exclude each other: one that is on disables the other's checkbox.
    bool separateAmountSignEnabled() const { return !separateDepositWithdrawal_; }
    bool separateDepositWithdrawalEnabled() const { return !separateAmountSign_; }
    bool importEnabled() const { return allRequiredFieldsAreMapped(); }
    QString instructionText() const;

    QVariantMap settings() const;
    ImportAttempt import() const;

signals:
    // The mapping or an option changed: the header, the text colours and the buttons follow.
    void changed();

private:
    void updateUIStates();
    // The column's text in the first row, or "column N".
    QString columnTitleInFile(int column) const;

    bool isImportFromBank_ = true;
    int currencyDecimals_ = 2;
    CSVRows rows_;
    QVariantMap columnMapping_; // field key -> column index
    bool hasHeader_ = false;
    bool separateAmountSign_ = false;
    bool separateDepositWithdrawal_ = false;
    bool creditIsNegative_ = false;
    bool signProposed_ = false;
    bool rememberSetting_ = true;
};
