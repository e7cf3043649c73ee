/*
 * Takes one bank file into one account, as a chain of steps that each end by showing a view or
 * starting background work. import() is the entry point for every round: with no
 * activityDictionary_ it starts a read, otherwise it goes on to merge(). Answers to the statement
 * choice, the CSV mapping and the date order call import() again, so the members, not the call
 * stack, carry the progress between steps. The read and the merge report back through signals to
 * fileRead() and to finishMerge(), mergeFailed() or mergeNotSaved(). Dropping the dictionary is
 * what makes the next import() read the file again.
 */
#include "import/ui/ImportController.h"

#include "import/ActivityCleanup.h"
#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "import/QIFReader.h"
#include "import/ui/DateOrderSamples.h"
#include "import/ui/ImportAlerts.h"
#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/UserLocale.h"

#include "platform/foundation/UserDefaults.h"
#include "widgets/Alerts.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>

namespace {
const QString kImportFromBankTitle = QStringLiteral("Import From Bank");
} // namespace

ImportController::ImportController(ObjectContext& context, Services services)
    : context_(context), services_(std::move(services)) {
    csv_.setIsImportFromBank(true);
}

ImportController::~ImportController() {
    delete reading_; // waits for a read under way
}

void ImportController::show(View view, const QString& title) {
    emit viewChanged(view, title);
}

// Only the ID is kept, and the account is looked up at each call, so no pointer to it is held
// while a read, a merge or a question is under way. The result can be null: import() and
// fileRead() test it before they go on.
Account* ImportController::account() const {
    return Account::findByID(accountID_, context_);
}

// A null account leaves an empty ID. The dictionary is dropped so that the next import() begins
// with a read, and this is the one place where the count of failed date orders starts again.
// statementConfirmed_ is left alone because readFile() clears it for each file.
void ImportController::showImportSheetForAccount(Account* account) {
    accountID_ = account ? account->objectID() : ObjectID();
    filename_.clear();
    importSummary_ = {};
    numberOfTimesDateParsingFailed_ = 0;
    activityDictionary_.reset();
    dateOrderConfirmed_ = false;
    show(View::Main, kImportFromBankTitle);
}

QString ImportController::startDateText() const {
    const Account* target = account();
    if (!target)
        return {};
    // The import takes every line of the file that is not already in the account, whatever its day:
    // only the latest line from the bank is worth naming, never a start-balance day it does not filter by.
    const std::optional<Date> day = target->dateOfLatestOFXTransaction();
    return day ? DateText::shortDate(*day) : QString();
}

// Picks the next step from the state alone, so whoever answers a question only has to store the
// answer and call this again. It does nothing without an account or while a read or a merge is
// under way, which keeps a second click from starting a second operation.
void ImportController::import() {
    if (!account() || operation_ || reading_)
        return;
    try {
        // Without a file read yet: read it first; the merge, or a further question, follows the read.
        if (!activityDictionary_) {
            readFile();
            return;
        }
        merge();
    } catch (const ImportException& exception) {
        handle(exception);
    }
}

// Relies on import() having checked that there is an account and that nothing is running. The type
// is judged by the text after the last dot, in lower case: "march.2023.QIF" gives "qif". Any other
// suffix ends in an alert before an operation is made, so the view stays as it was.
void ImportController::readFile() {
    const QString extension = QFileInfo(filename_).suffix().toLower();
    services_.track(QStringLiteral("Import from Bank"), {{QStringLiteral("Extension"), extension}});
    // Both confirmations hold for one file only; left set, they would let the next file skip its
    // questions.
    dateOrderConfirmed_ = false;
    statementConfirmed_ = false;
    if (!fileTypes().contains(extension)) {
        services_.alert(ImportAlerts::unknownExtension(QFileInfo(filename_).fileName(),
                                                       QStringLiteral("ofx, qfx, qif or csv")));
        return;
    }
    // A large file takes longer than a frame to read: the window goes on painting and Cancel answers.
    reading_ = new BankFileReadOperation(
        filename_, extension == QLatin1String("csv") ? account()->csvImportSettings() : QVariantMap(),
        AmountParser::currencyDecimals(account()->currencyCode()));
    // Connected before start(), so that the result cannot arrive with nobody listening. readFile()
    // returns at once, and fileRead() carries the import on.
    connect(reading_, &BankFileReadOperation::finished, this, &ImportController::fileRead);
    showStartingUp();
    reading_->start();
}

// Decides from the outcome whether the import ends, asks something or merges. reading_ is cleared
// before anything else because import() refuses to run while it is set. The operation goes through
// deleteLater() since this slot is answering that object's own signal.
void ImportController::fileRead(const BankFileReadResult& result) {
    reading_->deleteLater();
    reading_ = nullptr;
    // The account was there when the read began, but the main thread went on working meanwhile, so
    // it is looked up again.
    if (!account())
        return cancelFromDialog();
    switch (result.outcome) {
    case BankFileReadResult::Outcome::Failed:
        // The view leaves Progress before the alert, which waits for an answer, so that the sheet
        // behind it does not look busy. The reader has already found out whether this is an
        // accounts file, and passing that on spares handle() a second look at the file.
        show(View::Main, kImportFromBankTitle);
        handle(*result.failure, result.isAccountsFile);
        return;
    case BankFileReadResult::Outcome::EmptyCSV:
        show(View::Main, kImportFromBankTitle);
        services_.alert(ImportAlerts::emptyCSV());
        return;
    case BankFileReadResult::Outcome::MapCSV:
        // There is no dictionary yet at this point: the rows go to the mapping view, and
        // didFinishParsingCSV() supplies the dictionary later.
        showCSVSetting(*result.csvRows);
        return;
    case BankFileReadResult::Outcome::Read:
        break;
    }
    activityDictionary_ = *result.dictionary;
    // The merge takes one statement, so with two or more the flow stops here until
    // continueFromAccountSelector() has cut the list down to one. With one or none it goes
    // straight on.
    if (activityDictionary_->accounts.size() >= 2) {
        show(View::AccountSelection, QStringLiteral("Choose Account"));
        return;
    }
    try {
        merge();
    } catch (const ImportException& exception) {
        show(View::Main, kImportFromBankTitle);
        handle(exception);
    }
}

void ImportController::showStartingUp() {
    show(View::Progress, QStringLiteral("Importing"));
    emit progressChanged(0, 0);
    emit progressLabelChanged(QStringLiteral("Starting up..."));
}

// Asks what is still open and starts the merge only when nothing is. It may return early with a
// prompt showing and be entered again through import(); the two confirmed flags keep answered
// questions from coming back. It needs a dictionary and an account, which its callers have
// checked.
void ImportController::merge() {
    Account* target = account();
    if (!statementConfirmed_ && !activityDictionary_->accounts.isEmpty()) {
        const ActivityAccount& statement = activityDictionary_->accounts.first();
        // Both questions are worked out first, then put one after the other, categories before
        // ownership. Answer 0 is the first button, Import; any other answer drops the dictionary,
        // so a later Import reads the file afresh.
        for (const std::optional<AlertRequest>& question :
             {categoriesQuestion(*activityDictionary_), statementQuestion(*target, statement)}) {
            if (question && services_.alert(*question) != 0) {
                activityDictionary_.reset();
                show(View::Main, kImportFromBankTitle);
                return;
            }
        }
        // Set once the questions are passed, so that a detour through the date-order prompt does
        // not repeat them. The key is only held here: finishMerge() stores it, and a merge that
        // fails leaves the remembered statement as it was.
        statementConfirmed_ = true;
        statementKey_ = statementAccountKey(statement);
    }
    // A guess that needs the person's word stops the import before anything is written.
    // continueFromDateOrder() sets the flag and comes back here, and the second pass skips this
    // block.
    if (!dateOrderConfirmed_) {
        ImportAccountSettings settings;
        settings.qifDateOrder = dateOrderFromText(target->qifDateOrder());
        settings.specialBank = target->specialBank();
        if (const std::optional<UnconfirmedDateOrder> guess = ActivityCleanup::dateOrderToConfirm(
                *activityDictionary_, settings, DateParser::regionDateOrder(UserLocale::datesIdentifier()))) {
            // Uses the same keys as the userInfo of an ambiguous-date exception, so one prompt
            // serves both; the ground travels as an int and is turned back into the enum there.
            showDateOrderPrompt({{QStringLiteral("sampleText"), guess->sampleText},
                                 {QStringLiteral("samples"), guess->samples},
                                 {QStringLiteral("ground"), int(guess->ground)},
                                 {QStringLiteral("guessedOrder"), dateOrderText(guess->order)}});
            return;
        }
    }
    // The operation is given the store and the account's ID instead of the Account, because that
    // object belongs to the main context and the merge works in its own. activityDictionary_ stays
    // filled here: if the merge fails over the date order, the retry needs it.
    operation_ = std::make_unique<BankImportOperation>(context_.store().shared_from_this(), accountID_,
                                                       *activityDictionary_);
    operation_->setFileName(filename_);
    BankImportOperation* running = operation_.get();
    // Changes saved by the operation are unknown to context_ until they are merged in. This signal
    // brings in those made while the merge still runs; finishMerge() and mergeNotSaved() do the
    // same for what is saved by the end.
    connect(running, &BankImportOperation::earlierImportTakenBack, this,
            [this](const SaveNotification& takenBack) { context_.mergeChangesFromSave(takenBack); });
    connect(running, &BankImportOperation::progressChanged, this, &ImportController::progressChanged);
    connect(running, &BankImportOperation::progressLabelChanged, this,
            &ImportController::progressLabelChanged);
    connect(running, &BankImportOperation::finished, this, &ImportController::finishMerge);
    connect(running, &BankImportOperation::failed, this, &ImportController::mergeFailed);
    connect(running, &BankImportOperation::saveFailed, this, &ImportController::mergeNotSaved);
    showStartingUp();
    running->start();
}

// Each of the three closing slots calls this first. release() empties operation_ at once, so
// isImporting() turns false and import() works again, while the object itself lives until the
// event loop deletes it.
void ImportController::endOperation() {
    // The operation's thread has ended once it reported; it is deleted after this call returns.
    if (operation_)
        operation_.release()->deleteLater();
}

// The two kinds of work stop differently. A merge is only asked to stop and operation_ stays set
// until one of its signals arrives; mergeFailed() treats the name "Abort" as a cancel. A read is
// let go on the spot, so the main view returns immediately and a new import can start.
void ImportController::abort() {
    if (operation_)
        operation_->abort();
    if (reading_) {
        // The read cannot be stopped part-way; what it finds is dropped.
        reading_->abandon();
        reading_ = nullptr;
        cancelFromDialog();
    }
}

// The saved changes are merged into context_ first, so that whatever reads the account afterwards
// sees the new lines. The counts must be in importSummary_ before the Summary view is shown, since
// that view is announced by a signal and its texts are made from them.
void ImportController::finishMerge(const BankImportResult& result) {
    endOperation();
    if (result.notification)
        context_.mergeChangesFromSave(*result.notification);
    importSummary_ = result.counts;
    qDebug().noquote() << QStringLiteral("bank import: %1 duplicate, %2 new, %3 matched")
                              .arg(importSummary_.duplicate)
                              .arg(importSummary_.added)
                              .arg(importSummary_.matched);
    // Without an account number in the file the key is empty, and what the account remembered from
    // earlier imports is kept.
    if (!statementKey_.isEmpty())
        rememberStatementAccount(*account(), statementKey_);
    // An import cannot be undone, and what Undo held before it may touch lines the import has just
    // matched or changed: nothing is offered that the person could not see being taken back.
    context_.undoManager().removeAllActions();
    services_.save();
    activityDictionary_.reset();
    dateOrderConfirmed_ = false;
    show(View::Summary, QStringLiteral("Import Completed"));
    services_.selectAccount(accountID_);
}

void ImportController::mergeFailed(const ImportException& exception, const QString& dateOrder) {
    endOperation();
    if (exception.name() == QLatin1String("Abort")) {
        cancelFromDialog();
        return;
    }
    // A date order the merge guessed before it failed is the account's, as if it had run here.
    Account* target = account();
    // Stored before handle() runs, for two reasons: handle() saves, and the prompt it may show
    // preselects the account's stored order when the exception names no guess. An equal value is
    // not set again.
    if (target && !dateOrder.isEmpty() && target->qifDateOrder() != dateOrder)
        target->setQifDateOrder(dateOrder);
    handle(exception);
}

// The save can fail after part of the work has reached the store. That part is real, so context_
// takes it in before the message is shown; otherwise the main context would differ from the store.
void ImportController::mergeNotSaved(const QString& message,
                                     const std::optional<SaveNotification>& partSaved) {
    endOperation();
    if (partSaved)
        context_.mergeChangesFromSave(*partSaved);
    activityDictionary_.reset();
    dateOrderConfirmed_ = false;
    show(View::Main, kImportFromBankTitle);
    services_.alert({message, QString(), {}, 0, true});
}

// Tells failures apart by the exception's name. An ambiguous date is a question and not an end:
// the dictionary is kept so that the answer can resume the import. Every other failure drops it
// and ends in an alert.
void ImportController::handle(const ImportException& exception, std::optional<bool> isAccountsFile) {
    const QString& name = exception.name();
    if (name == QLatin1String("DLParseAmbiguousDateException")) {
        services_.save();
        showDateOrderPrompt(exception.userInfo());
        return;
    }
    services_.save();
    activityDictionary_.reset();
    if (name == QLatin1String("DLParseEncodingException")) {
        services_.alert(ImportAlerts::encodingError());
        return;
    }
    // Any other failure of a reader (a QIF structure, a CSV that does not read) is told the same way.
    if (!isAccountsFile)
        isAccountsFile = QFileInfo(filename_).suffix().toLower() == QLatin1String("qif") &&
                         QFileInfo::exists(filename_) && [&] {
                             // Reached only for an existing file with the suffix "qif", since the
                             // conditions before it short-circuit. The check can itself throw;
                             // that counts as "not an accounts file", so that the failure being
                             // reported still gets its alert.
                             try {
                                 return !QIFReader::fileContainsOnlyTransactions(filename_);
                             } catch (const ImportException&) {
                                 return false;
                             }
                         }();
    services_.alert(ImportAlerts::bankParseError(exception, *isAccountsFile));
}

namespace {
// One map in the user defaults serves all accounts: from accountKey() to the hash of the statement
// last imported there.
const QString kStatementAccountsKey = QStringLiteral("DLImportedStatementAccounts");

// The account's key among the remembered statements: its cloud identifier, which stays when the
// database moves to another computer.
QString accountKey(const Account& account) {
    return account.cloudID().isEmpty() ? account.objectID().uriRepresentation() : account.cloudID();
}
} // namespace

// Builds the text "bank/number" and hashes it: BANKID "123" with ACCTID "456789" gives
// "123/456789", and a missing BANKID gives "/456789". The slash keeps "12" with "3456" apart from
// "123" with "456". Without a number the result is empty, which callers take as nothing to compare
// or remember. Changing this text would make every remembered statement look like another
// account's.
QString ImportController::statementAccountKey(const ActivityAccount& statement) {
    const QString number = statement.ACCTID.value_or(QString()).trimmed();
    if (number.isEmpty())
        return {};
    // A hash: the bank account's number is not kept in the clear where only a comparison needs it.
    const QByteArray identity = (statement.BANKID.value_or(QString()).trimmed() + u'/' + number).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex());
}

// Reads the whole map, changes one entry and writes it back, so the entries of other accounts
// survive. An account remembers one statement, the latest.
void ImportController::rememberStatementAccount(const Account& account, const QString& statementKey) {
    QVariantMap remembered = UserDefaults::standard().objectForKey(kStatementAccountsKey).toMap();
    remembered.insert(accountKey(account), statementKey);
    UserDefaults::standard().setObject(remembered, kStatementAccountsKey);
}

// Collects up to two findings and asks only if there is one. Each needs both sides to be known: a
// file without a currency, or an account with no remembered statement, raises nothing. Currencies
// are compared trimmed and in upper case, so " usd" equals "USD". If the person imports all the
// same, finishMerge() remembers the new statement, and the next file from it passes without the
// second finding.
std::optional<AlertRequest> ImportController::statementQuestion(const Account& account,
                                                                const ActivityAccount& statement) {
    QStringList findings;
    const QString fileCurrency = statement.currency.value_or(QString()).trimmed().toUpper();
    const QString accountCurrency = account.currencyCode().trimmed().toUpper();
    if (!fileCurrency.isEmpty() && !accountCurrency.isEmpty() && fileCurrency != accountCurrency)
        findings.append(QStringLiteral("Its amounts are in %1, and \"%2\" is an account in %3: they would be "
                                       "stored as %3 without conversion.")
                            .arg(fileCurrency, account.name(), accountCurrency));
    const QString key = statementAccountKey(statement);
    const QString last = UserDefaults::standard()
                             .objectForKey(kStatementAccountsKey)
                             .toMap()
                             .value(accountKey(account))
                             .toString();
    if (!key.isEmpty() && !last.isEmpty() && key != last)
        findings.append(QStringLiteral("It is the statement of %1, and \"%2\" last imported the statement of "
                                       "another bank account.")
                            .arg(accountLabel(statement), account.name()));
    if (findings.isEmpty())
        return std::nullopt;
    findings.append(QStringLiteral("Import it into \"%1\" all the same?").arg(account.name()));
    return AlertRequest{QStringLiteral("This file may belong to another account."),
                        findings.join(u' '),
                        {QStringLiteral("Import"), Alerts::kCancel},
                        1,
                        false};
}

std::optional<AlertRequest> ImportController::categoriesQuestion(const ActivityDictionary& dictionary) {
    const qsizetype lines = dictionary.linesWithCategoriesNotRead;
    if (lines == 0)
        return std::nullopt;
    return AlertRequest{
        QStringLiteral("This file holds categories and splits that an import from the bank does not keep."),
        (lines == 1 ? QStringLiteral("One of its transactions carries a category or splits.")
                    : QStringLiteral("%1 of its transactions carry categories or splits.").arg(lines)) +
            QStringLiteral(" Imported from the bank, each comes in as one line of its total, with the "
                           "category its payee had before. File > Import > From App keeps categories and "
                           "splits. Import it from the bank all the same?"),
        {QStringLiteral("Import"), Alerts::kCancel},
        0,
        false};
}

// Joins a type and the end of the number: "CHECKING" with "123456789" gives "Checking xxxx6789",
// and "123" is shown whole. The credit-card aggregate wins over ACCTTYPE, an unlisted type is
// shown capitalized, and a record with neither type nor number becomes "Account xxxx".
QString ImportController::accountLabel(const ActivityAccount& record) {
    static const QHash<QString, QString> words{
        {QStringLiteral("CHECKING"), QStringLiteral("Checking")},
        {QStringLiteral("SAVINGS"), QStringLiteral("Savings")},
        {QStringLiteral("MONEYMRKT"), QStringLiteral("Money Market")},
        {QStringLiteral("CREDITLINE"), QStringLiteral("Credit Line")},
        {QStringLiteral("CD"), QStringLiteral("Certificate of Deposit")},
    };
    QString type;
    if (record.aggregateType == OFXCreditCardAggregateType)
        type = QStringLiteral("Credit Card");
    else if (record.ACCTTYPE)
        // Every statement is labelled, so a choice of two is never empty.
        type = words.value(*record.ACCTTYPE, BankMerge::capitalized(*record.ACCTTYPE));
    else
        type = QStringLiteral("Account");
    const QString id = record.ACCTID.value_or(QString());
    return QStringLiteral("%1 xxxx%2").arg(type, id.size() <= 3 ? id : id.right(4));
}

// The number in each pair is the position in the dictionary's list and is what
// continueFromAccountSelector() expects back. It holds only as long as that list is unchanged.
QList<QPair<QString, int>> ImportController::accountChoices() const {
    QList<QPair<QString, int>> choices;
    if (!activityDictionary_)
        return choices;
    for (int index = 0; index < activityDictionary_->accounts.size(); ++index)
        choices.append({accountLabel(activityDictionary_->accounts.at(index)), index});
    return choices;
}

void ImportController::continueFromAccountSelector(int recordIndex) {
    if (!activityDictionary_ || recordIndex < 0 || recordIndex >= activityDictionary_->accounts.size())
        return;
    // A copy, not a reference: the next line replaces the list that holds the record. With one
    // statement left, import() goes on to merge().
    const ActivityAccount chosen = activityDictionary_->accounts.at(recordIndex);
    activityDictionary_->accounts = {chosen};
    import();
}

void ImportController::showCSVSetting(const CSVRows& rows) {
    csv_.setupWithRows(rows);
    csv_.setCurrencyDecimals(AmountParser::currencyDecimals(account()->currencyCode()));
    show(View::CSVSettings, QStringLiteral("CSV Import Settings"));
}

// An attempt without activity leaves the person on the mapping view. Otherwise the mapping is
// saved with the account before the merge, so it is kept even if the import is cancelled later,
// and readFile() hands it to the next CSV read.
void ImportController::didFinishParsingCSV(const CSVSettingsController::ImportAttempt& attempt) {
    if (!attempt.activity)
        return;
    activityDictionary_ = *attempt.activity;
    if (Account* target = account()) {
        target->setCsvImportSettings(attempt.settings.value_or(QVariantMap()));
        services_.save();
    }
    import();
}

void ImportController::forgetCSVImportSettings() {
    if (Account* target = account()) {
        target->setCsvImportSettings({});
        services_.save();
    }
}

bool ImportController::hasCSVImportSettings() const {
    const Account* target = account();
    return target && !target->csvImportSettings().isEmpty();
}

// Every tag other than kMDY and kDMY becomes YMD, kAutomatic included, so callers have to deal
// with kAutomatic before they convert.
DateOrder ImportController::orderForTag(int tag) {
    return tag == kMDY ? DateOrder::MDY : tag == kDMY ? DateOrder::DMY : DateOrder::YMD;
}

// Empty or unknown text gives kAutomatic, which is how an account without a chosen order appears
// in the settings.
int ImportController::tagForOrder(const QString& order) {
    if (order == QLatin1String("MDY"))
        return kMDY;
    if (order == QLatin1String("DMY"))
        return kDMY;
    if (order == QLatin1String("YMD"))
        return kYMD;
    return kAutomatic;
}

// Serves three occasions, told apart by userInfo: dates that failed with the chosen order, a guess
// to confirm, and no usable guess.
void ImportController::showDateOrderPrompt(const QVariantMap& userInfo) {
    const QString guessed = userInfo.value(QStringLiteral("guessedOrder")).toString();
    const Account* target = account();
    const int stored = tagForOrder(target ? target->qifDateOrder() : QString());
    // A guess comes first, then the account's stored order, then MDY. With a guess of "DMY" and
    // "MDY" stored, kDMY is preselected; with neither, kMDY. kAutomatic is replaced because the
    // prompt needs a definite order.
    dateOrderPromptTag_ = !guessed.isEmpty() ? tagForOrder(guessed) : stored == kAutomatic ? kMDY : stored;
    dateText_ = userInfo.value(QStringLiteral("sampleText")).toString();
    dateSamples_ = userInfo.value(QStringLiteral("samples")).toStringList();
    if (dateSamples_.isEmpty() && !dateText_.isEmpty())
        dateSamples_ = {dateText_};
    const bool parseFailed = userInfo.contains(QStringLiteral("parseFailed"));
    if (parseFailed) {
        ++numberOfTimesDateParsingFailed_;
        dateInstructions_ = QStringLiteral(
            "Dates could not be parsed with the date format specified. Please select a new date format.");
    } else if (!guessed.isEmpty()) {
        dateInstructions_ = DateOrderSamples::preselectionReason(
                                DateOrderGround(userInfo.value(QStringLiteral("ground")).toInt()),
                                orderForTag(dateOrderPromptTag_)) +
                            QStringLiteral(" Please confirm the order of day, month and year below.");
    } else {
        dateInstructions_ = QStringLiteral(
            "The format of dates could not be automatically determined. Please specify it below.");
    }
    show(View::DateOrder, QStringLiteral("Specify Date Format"));
    // The count runs on until the sheet is opened anew, so the advice appears with the fourth
    // failed order and with each prompt after it. It comes after show(), which puts the prompt in
    // place behind the alert.
    if (numberOfTimesDateParsingFailed_ >= 4)
        services_.alert(ImportAlerts::dateAdvice());
}

QString ImportController::dateSampleReading(int tag) const {
    return DateOrderSamples::reading(dateSamples_, orderForTag(tag));
}

// The order is saved before import() because the merge works from the store in its own context.
// The tag has to be a definite order: orderForTag() would turn kAutomatic into YMD.
void ImportController::continueFromDateOrder(int tag) {
    Account* target = account();
    if (!target || !activityDictionary_)
        return;
    target->setQifDateOrder(dateOrderText(orderForTag(tag)));
    services_.save();
    dateOrderConfirmed_ = true;
    import();
}

// Drops what was read but keeps the file name, so canImport() still holds and Import can be
// pressed again, which starts with a new read.
void ImportController::cancelFromDialog() {
    activityDictionary_.reset();
    dateOrderConfirmed_ = false;
    show(View::Main, kImportFromBankTitle);
}

void ImportController::showSettings() {
    show(View::Settings, QStringLiteral("Import Settings"));
}

int ImportController::specialBankTag() const {
    const Account* target = account();
    const std::optional<qint64> special = target ? target->specialBank() : std::nullopt;
    return special ? int(*special) : kNoSpecialBank;
}

int ImportController::dateOrderSettingsTag() const {
    const Account* target = account();
    return tagForOrder(target ? target->qifDateOrder() : QString());
}

// The reverse of specialBankTag() and dateOrderSettingsTag(): the tag -1 is stored as no value for
// the bank and as empty text for the date order. The main view comes back even if the account is
// gone.
void ImportController::saveSettings(int specialBankTag, int dateOrderTag) {
    if (Account* target = account()) {
        target->setSpecialBank(specialBankTag == kNoSpecialBank ? std::nullopt
                                                                : std::optional<qint64>(specialBankTag));
        target->setQifDateOrder(dateOrderTag == kAutomatic ? QString()
                                                           : dateOrderText(orderForTag(dateOrderTag)));
        services_.save();
    }
    show(View::Main, kImportFromBankTitle);
}

// Duplicates are left out: 3 matched, 2 new and 4 duplicates read "5 transactions were imported".
QString ImportController::summaryTitle(const ImportResult& result) {
    const qint64 imported = result.matched + result.added;
    return imported == 1 ? QStringLiteral("1 transaction was imported")
                         : QStringLiteral("%1 transactions were imported").arg(imported);
}

QString ImportController::matchedLabel(const ImportResult& result) {
    return QStringLiteral("%1 matched pending transactions").arg(result.matched);
}

QString ImportController::newLabel(const ImportResult& result) {
    return result.added == 1 ? QStringLiteral("1 was a new transaction")
                             : QStringLiteral("%1 were new transactions").arg(result.added);
}

QString ImportController::duplicateLabel(const ImportResult& result) {
    if (result.duplicate == 0)
        return {};
    return result.duplicate == 1 ? QStringLiteral("1 duplicate was not imported")
                                 : QStringLiteral("%1 duplicates were not imported").arg(result.duplicate);
}
