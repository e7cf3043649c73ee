/*
 * Keeps a map from field keys to column numbers and turns it, with a few options, into the
 * settings the CSV reader works with. setupWithRows() comes first and clears what the previous
 * file left; mapColumn() and the option setters then change the map, and import() reads the rows
 * with it. The offered fields, the instruction and the completeness test are all worked out from
 * requiredFields() on each call, so no second list has to be kept in step.
 */
#include "import/ui/CSVSettingsController.h"

#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "model/helpers/ArrayExtensions.h"

using namespace CSVImportSettings;

// The kind of import and the currency's decimals stay as they were. Listeners get a single
// changed(), once the whole state is reset.
void CSVSettingsController::setupWithRows(const CSVRows& rows) {
    rows_ = rows;
    columnMapping_.clear();
    hasHeader_ = false;
    separateAmountSign_ = false;
    separateDepositWithdrawal_ = false;
    creditIsNegative_ = false;
    signProposed_ = false;
    rememberSetting_ = true;
    updateUIStates();
}

// The instruction names the fields in the order of this list. With both options off a bank import
// needs three: date, payee and amount. With separate deposits and withdrawals the amount gives way
// to two fields, which makes four.
QStringList CSVSettingsController::requiredFields() const {
    QStringList fields{CSVDateKey};
    if (isImportFromBank_)
        fields.append(CSVPayeeKey);
    if (separateAmountSign_)
        fields += {CSVAmountKey, CSVAmountSignKey};
    else if (separateDepositWithdrawal_)
        fields += {CSVDepositKey, CSVWithdrawal};
    else
        fields.append(CSVAmountKey);
    return fields;
}

QStringList CSVSettingsController::availableFields() const {
    QStringList fields = requiredFields();
    // A bank import already has the payee among its required fields; adding it only for the other
    // kind keeps it from being listed twice.
    if (!isImportFromBank_)
        fields += {CSVPayeeKey, CSVCategoryKey, CSVMemoKey, CSVCheckNumberKey};
    return fields;
}

QString CSVSettingsController::titleForField(const QString& field) {
    static const QHash<QString, QString> titles{
        {CSVDateKey, QStringLiteral("Date")},
        {CSVPayeeKey, QStringLiteral("Payee")},
        {CSVAmountKey, QStringLiteral("Amount")},
        {CSVAmountSignKey, QStringLiteral("Amount Sign")},
        {CSVDepositKey, QStringLiteral("Deposit")},
        {CSVWithdrawal, QStringLiteral("Withdrawal")},
        {CSVCategoryKey, QStringLiteral("Category")},
        {CSVMemoKey, QStringLiteral("Notes")},
        {CSVCheckNumberKey, QStringLiteral("Check Number")},
    };
    return titles.value(field);
}

QStringList CSVSettingsController::fieldsNotYetMapped() const {
    QStringList fields;
    for (const QString& field : availableFields())
        if (!columnMapping_.contains(field))
            fields.append(field);
    return fields;
}

bool CSVSettingsController::allRequiredFieldsAreMapped() const {
    for (const QString& field : requiredFields())
        if (!columnMapping_.contains(field))
            return false;
    return true;
}

std::optional<QString> CSVSettingsController::fieldMappedToColumnIndex(int column) const {
    // mapColumn() keeps two fields off the same column, so the first hit is the only one.
    for (auto it = columnMapping_.cbegin(); it != columnMapping_.cend(); ++it)
        if (it.value().toInt() == column)
            return it.key();
    return std::nullopt;
}

void CSVSettingsController::mapColumn(int column, const std::optional<QString>& field) {
    // Looked up before the map changes: this field must leave the column, and it is needed again
    // below to decide about the sign note.
    const std::optional<QString> placed = fieldMappedToColumnIndex(column);
    if (placed)
        columnMapping_.remove(*placed);
    // insert() replaces the value of a key already present, so a field moved from column 1 to
    // column 3 leaves column 1 free without a further step. A field that is not offered leaves the
    // column empty.
    if (field && availableFields().contains(*field))
        columnMapping_.insert(*field, column);
    // Amounts all written without a minus sign beside a column of debit and credit words: the sign stands
    // in that column, and the person sees it placed and can take it off again. The note of it stays until
    // the amount or its sign moves.
    for (const QString& moved : {placed.value_or(QString()), field.value_or(QString())})
        if (moved == CSVAmountKey || moved == CSVAmountSignKey)
            signProposed_ = false;
    // This comes after the reset of the note, which would otherwise wipe out a proposal made in
    // the same call.
    if (field == CSVAmountKey && !separateDepositWithdrawal_ && !columnMapping_.contains(CSVAmountSignKey)) {
        const int signColumn = CSVReader::proposedSignColumn(rows_, column);
        if (signColumn >= 0 && !fieldMappedToColumnIndex(signColumn)) {
            // The option must be on before updateUIStates() runs, or the sign would not be among
            // the available fields and its mapping would be dropped again.
            separateAmountSign_ = true;
            columnMapping_.insert(CSVAmountSignKey, signColumn);
            signProposed_ = true;
        }
    }
    updateUIStates();
}

void CSVSettingsController::setHasHeader(bool on) {
    hasHeader_ = on;
    emit changed();
}

void CSVSettingsController::setSeparateAmountSign(bool on) {
    // Turning this on while the other option is on changes nothing and sends no signal; turning it
    // off goes through in either case.
    if (on && separateDepositWithdrawal_)
        return;
    separateAmountSign_ = on;
    if (!on)
        signProposed_ = false;
    updateUIStates();
}

void CSVSettingsController::setCreditIsNegative(bool on) {
    creditIsNegative_ = on;
    emit changed();
}

void CSVSettingsController::setSeparateDepositWithdrawal(bool on) {
    if (on && separateAmountSign_)
        return;
    // Turning this on makes the amount unavailable, so updateUIStates() removes its mapping;
    // turning it off does the same to deposit and withdrawal.
    separateDepositWithdrawal_ = on;
    updateUIStates();
}

void CSVSettingsController::updateUIStates() {
    const QStringList available = availableFields();
    // keys() returns a list of its own, so entries can be removed from the map during the loop.
    for (const QString& field : columnMapping_.keys())
        if (!available.contains(field))
            columnMapping_.remove(field);
    emit changed();
}

QString CSVSettingsController::instructionText() const {
    if (signProposed_ && allRequiredFieldsAreMapped())
        return QStringLiteral("The amounts of this file have no minus sign, and the column \"%1\" says debit "
                              "or credit: it was placed as the amount's sign. Check which side is negative "
                              "below.")
            .arg(columnTitleInFile(columnMapping_.value(CSVAmountSignKey).toInt()));
    QStringList names;
    for (const QString& field : requiredFields())
        names.append(titleForField(field).toLower());
    // The available fields are the required ones plus optional ones, so a longer list means there
    // are optional fields. An import from another application with both options off offers six and
    // needs two, and its sentence therefore ends with "other".
    if (availableFields().size() > requiredFields().size())
        names.append(QStringLiteral("other"));
    return QStringLiteral("Please identify the %1 fields below by clicking on their column headers.")
        .arg(naturalLanguageList_dl(names));
}

QVariantMap CSVSettingsController::settings() const {
    return {{CSVColumnMappingKey, columnMapping_},
            {CSVHasHeaderKey, hasHeader_},
            {CSVSeparateDepositWithdrawalKey, separateDepositWithdrawal_},
            {CSVSeparateAmountSignKey, separateAmountSign_},
            {CSVAmountSignNegativeKey, creditIsNegative_ ? CSVNegativeCredit : CSVNegativeDebit}};
}

QString CSVSettingsController::columnTitleInFile(int column) const {
    // The first row gives the title whether or not it is marked as a header. Columns count from 0
    // here and from 1 for the person: index 2 with a blank first cell becomes "column 3".
    if (!rows_.isEmpty() && column >= 0 && column < rows_.first().size() &&
        !rows_.first().at(column).trimmed().isEmpty())
        return rows_.first().at(column).trimmed();
    return QStringLiteral("column %1").arg(column + 1);
}

CSVSettingsController::ImportAttempt CSVSettingsController::import() const {
    ImportAttempt attempt;
    // Taken once, so that the settings handed back for remembering are those the rows were read
    // with.
    const QVariantMap chosen = settings();
    // Only the CSV parse exception becomes an alert; other exceptions pass on to the caller.
    try {
        if (isImportFromBank_)
            attempt.activity = CSVReader::readRows(rows_, chosen, currencyDecimals_);
        else
            attempt.account = CSVReader::accountDictionaryFromRows(rows_, chosen, currencyDecimals_);
    } catch (const DLCSVParseException& exception) {
        const QString text = exception.userInfo().value(QStringLiteral("string")).toString();
        // The %1 at the end stays open until one of the branches below fills in its own example.
        const QString advice =
            QStringLiteral("Please adjust settings to make sure all text displayed in black "
                           "are in the proper format. %1");
        const QString why = exception.userInfo().value(QStringLiteral("why")).toString();
        if (!why.isEmpty())
            attempt.alert =
                AlertRequest{QStringLiteral("The amounts of this file cannot be read."), why, {}, 0, false};
        else if (exception.reason() == DLCSVParseExceptionInvalidDateFormat)
            attempt.alert =
                AlertRequest{QStringLiteral("This text \"%1\" does not look like a date.").arg(text),
                             advice.arg(QStringLiteral("A date should look like \"10/21/2010.\"")),
                             {},
                             0,
                             false};
        else if (exception.reason() == DLCSVParseExceptionInvalidAmountSign)
            attempt.alert = AlertRequest{
                QStringLiteral("The text \"%1\" in row %2 does not say debit or credit.")
                    .arg(text)
                    .arg(exception.userInfo().value(QStringLiteral("row")).toLongLong()),
                advice.arg(QStringLiteral("An amount sign should read \"debit\" or \"credit\", \"DR\" or "
                                          "\"CR\", \"D\" or \"C\", or \"-\" or \"+\".")),
                {},
                0,
                false};
        else if (exception.reason() == DLCSVParseExceptionInvalidAmountFormat)
            attempt.alert =
                AlertRequest{QStringLiteral("This text \"%1\" does not look like an amount.").arg(text),
                             advice.arg(QStringLiteral("An amount should look like \"-10.00.\"")),
                             {},
                             0,
                             false};
        else
            // A column beyond the rows cannot come from a mapping made on them; said plainly all the same.
            attempt.alert = AlertRequest{QStringLiteral("The columns of this file could not be read."),
                                         exception.reason().value_or(QString()),
                                         {},
                                         0,
                                         false};
        return attempt;
    }
    // Reached only after the rows were read, so settings that failed are not handed back.
    if (rememberSetting_)
        attempt.settings = chosen;
    return attempt;
}
