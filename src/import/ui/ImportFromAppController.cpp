/*
 * Leads a chosen file from its extension to a finished import, one view at a time. import() tells
 * QIF from CSV and asks for an account unless a QIF file brings its own; CSV then passes through
 * the column settings. Both kinds end in startOperation(), and the operation's finished, failed or
 * saveFailed signal returns to a handler that lets the operation go before anything else. A date
 * failure opens the date-format view, whose answer starts the same import again from the file,
 * account and CSV data still held in the members. Returning to the main view drops all of these
 * but the file.
 */
#include "import/ui/ImportFromAppController.h"

#include "import/AmountParser.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"
#include "import/ui/DateOrderSamples.h"
#include "import/ui/ImportAlerts.h"
#include "model/Account.h"
#include "model/helpers/ArrayExtensions.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QDebug>
#include <QFileInfo>

// The context is held by reference and must outlive the controller. Of the callbacks only
// selectedAccount may be left empty, as it is tested before its call; calling another empty
// std::function would throw.
ImportFromAppController::ImportFromAppController(ObjectContext& mainContext, Services services)
    : context_(mainContext), services_(std::move(services)) {
    csv_.setIsImportFromBank(false);
}

ImportFromAppController::~ImportFromAppController() = default;

// Directly connected slots run inside this emit and read the controller's getters, so callers must
// have the state of the new view complete before they call.
void ImportFromAppController::show(View view) {
    emit viewChanged(view);
}

void ImportFromAppController::showSheet() {
    filename_.clear();
    shouldAskForDateFormat_ = false;
    showMainSheet();
}

// Drops what belongs to one attempt: account, mapped CSV data and chosen date order. The file name
// and the ask flag stay, so after an error or a cancelled step the same file can be imported again
// without choosing it anew.
void ImportFromAppController::showMainSheet() {
    targetAccountID_ = ObjectID();
    csvAccountsDictionary_.reset();
    userSelectedDateFormat_.reset();
    show(View::Main);
}

// Only announces the end. The file and the ask flag are left as they are until showSheet() resets
// them at the next opening.
void ImportFromAppController::cancel() {
    emit closed();
}

void ImportFromAppController::import() {
    // Lower case makes the comparison blind to case: "Bank.QIF" gives "qif". Only the part after
    // the last dot counts, so "may.old.csv" is a CSV file, and a name without a dot gives an empty
    // suffix and ends in the unknown-extension alert.
    const QString extension = QFileInfo(filename_).suffix().toLower();
    services_.track(QStringLiteral("Import from App"), {{QStringLiteral("Extension"), extension}});
    if (extension == QLatin1String("qif") || extension == QLatin1String("qmtf")) {
        // Remembered beyond this call: beginImportOperation() and confirmDateFormatSelection()
        // choose their path by it, long after the extension was looked at.
        isQIFImport_ = true;
        bool onlyTransactions = false;
        try {
            onlyTransactions = QIFReader::fileContainsOnlyTransactions(filename_);
        } catch (const ImportException& exception) {
            // No operation exists yet at this point. The handler copes with that because
            // endOperation() does nothing when operation_ is null.
            handleImportException(exception);
            return;
        }
        if (onlyTransactions)
            showAccountSelectSheet();
        else
            beginImportOperation();
    } else if (extension == QLatin1String("csv")) {
        isQIFImport_ = false;
        showAccountSelectSheet();
    } else {
        services_.alert(ImportAlerts::unknownExtension(QFileInfo(filename_).fileName(),
                                                       QStringLiteral("qif, qmtf or csv")));
    }
}

// The order matters as much as the content: preselectedAccountIndex() returns a position in this
// list, and the sheet applies it to a pop-up filled from a separate call.
QList<QPair<QString, ObjectID>> ImportFromAppController::accountChoices() const {
    QList<QPair<QString, ObjectID>> choices;
    for (const Account* account : Account::sortedAccountsInContext(context_))
        choices.append({account->name(), account->objectID()});
    return choices;
}

int ImportFromAppController::preselectedAccountIndex() const {
    const ObjectID selected = services_.selectedAccount ? services_.selectedAccount() : ObjectID();
    const QList<QPair<QString, ObjectID>> choices = accountChoices();
    for (int index = 0; index < choices.size(); ++index)
        if (choices.at(index).second == selected)
            return index;
    // Reached when no account is selected or the selected one is not in the list; the first entry
    // is then offered. For an empty list 0 is no valid position, but showAccountSelectSheet() does
    // not open the view in that case.
    return 0;
}

// Checks for accounts before showing the view, since an empty pop-up would leave nothing to
// confirm. The return to the main view keeps the file, so it is still chosen once an account has
// been added.
void ImportFromAppController::showAccountSelectSheet() {
    if (accountChoices().isEmpty()) {
        services_.alert({QStringLiteral("There is no account to import into."),
                         QStringLiteral("This file holds transactions without their account. Add an account "
                                        "first, then import the file into it."),
                         {},
                         0,
                         false});
        showMainSheet();
        return;
    }
    show(View::AccountSelection);
}

void ImportFromAppController::confirmAccountSelection(const ObjectID& account) {
    targetAccountID_ = account;
    beginImportOperation();
}

// Runs for a first attempt and again for a QIF retry with another date order. QIF starts the
// operation at once; CSV is parsed here only as far as rows and then waits in the settings view,
// from which didFinishParsingCSV() carries on.
void ImportFromAppController::beginImportOperation() {
    if (isQIFImport_) {
        // The operation is given the store, not the main context, so edits still pending here have
        // to be saved before it starts.
        services_.save();
        auto operation = std::make_unique<ImportOperation>(context_.store().shared_from_this(), filename_);
        // Stays null for a QIF file that brings its own accounts, and the operation is then told
        // of no target.
        if (!targetAccountID_.isNull())
            operation->setTargetAccountID(targetAccountID_);
        startOperation(std::move(operation));
        return;
    }
    std::optional<CSVRows> rows;
    try {
        rows = SimpleCSVParser::parseFile(filename_);
    } catch (const ImportException& exception) {
        handleImportException(exception);
        return;
    }
    // A file without rows is reported apart from one that fails to parse: the first gives an empty
    // optional, the second an exception.
    if (!rows) {
        services_.alert(ImportAlerts::emptyCSV());
        showMainSheet();
        return;
    }
    // The controller must have its rows before the view is shown, because the sheet reloads the
    // settings page as soon as it hears of the change.
    csv_.setupWithRows(*rows);
    // The target's currency sets how many decimals the amounts are read with. If the account is
    // null or no longer found in the context, the call is skipped and the import goes on to the
    // settings view.
    if (const auto* target = targetAccountID_.isNull()
                                 ? nullptr
                                 : static_cast<const Account*>(context_.existingObject(targetAccountID_)))
        csv_.setCurrencyDecimals(AmountParser::currencyDecimals(target->currencyCode()));
    show(View::CSVSettings);
}

// An attempt without an account changes nothing and leaves the settings view open. Otherwise the
// mapped data is copied into a member, since a retry after the date-format view needs it again and
// does not pass through the settings.
void ImportFromAppController::didFinishParsingCSV(const CSVSettingsController::ImportAttempt& attempt) {
    if (!attempt.account)
        return;
    csvAccountsDictionary_ = *attempt.account;
    performCSVImportOperation();
}

void ImportFromAppController::performCSVImportOperation() {
    if (!csvAccountsDictionary_)
        return;
    services_.save();
    // The CSV lines go through the same operation as QIF: off the main thread and rolled back whole when
    // a date does not read, so a retry after the date-format view cannot repeat lines.
    auto operation =
        std::make_unique<ImportOperation>(context_.store().shared_from_this(), *csvAccountsDictionary_);
    operation->setTargetAccountID(targetAccountID_);
    operation->setSourceFileName(filename_);
    startOperation(std::move(operation));
}

// Common start of QIF and CSV imports. The order is fixed: options first, then the connections,
// then the view, and start() last, so that the running operation finds its settings in place and
// none of its signals is missed.
void ImportFromAppController::startOperation(std::unique_ptr<ImportOperation> operation) {
    operation_ = std::move(operation);
    operation_->setUserSelectedDateFormat(userSelectedDateFormat_);
    operation_->setShouldAskForDateFormat(shouldAskForDateFormat_);
    ImportOperation* running = operation_.get();
    // This signal does not end the run, so operation_ stays. Passing this as the context object
    // has the lambda run in the controller's thread even if the signal is emitted from another
    // one, which the main context needs.
    connect(running, &ImportOperation::earlierImportTakenBack, this,
            [this](const SaveNotification& takenBack) { context_.mergeChangesFromSave(takenBack); });
    connect(running, &ImportOperation::progressChanged, this, &ImportFromAppController::progressChanged);
    connect(running, &ImportOperation::progressLabelChanged, this,
            &ImportFromAppController::progressLabelChanged);
    connect(running, &ImportOperation::stopping, this, &ImportFromAppController::stopping);
    connect(running, &ImportOperation::finished, this, &ImportFromAppController::finishSuccessfulImport);
    connect(running, &ImportOperation::failed, this, &ImportFromAppController::handleImportException);
    connect(running, &ImportOperation::saveFailed, this, &ImportFromAppController::crashWithError);
    show(View::Progress);
    // Overwrites the value and label a previous run left in the progress view; sent before start()
    // so that the operation's own values come later.
    emit progressChanged(0, 0);
    emit progressLabelChanged(QStringLiteral("Starting up..."));
    running->start();
}

// Releasing the pointer makes isImporting() false at once and frees the member for a retry. The
// object itself lives on until control is back in the event loop, so the result or exception a
// handler received by reference can still be read after this call.
void ImportFromAppController::endOperation() {
    // The operation's thread has ended once it reported; it is deleted after this call returns.
    if (operation_)
        operation_.release()->deleteLater();
}

// Only asks the operation to stop. The progress view remains until the operation reports; an
// exception named "Abort" then leads back to the main view without an alert.
void ImportFromAppController::abort() {
    if (operation_)
        operation_->abort();
}

void ImportFromAppController::finishSuccessfulImport(const ImportOperationResult& result) {
    endOperation();
    // Merged before the account is selected and the context saved, so that both steps work on a
    // main context that knows the imported objects.
    if (result.notification)
        context_.mergeChangesFromSave(*result.notification);
    // New categories alone do not count: 0 transactions, 0 accounts and 2 categories still give
    // the "No transaction was imported" message.
    const bool createdNothing = result.transactionsAdded.isEmpty() && result.accountsAdded.isEmpty();
    qDebug().noquote() << QStringLiteral("import from another application: %1 transactions, %2 accounts, "
                                         "%3 categories")
                              .arg(result.transactionsAdded.size())
                              .arg(result.accountsAdded.size())
                              .arg(result.categoriesAdded.size());
    // Null after a QIF import with its own accounts; the selection in the window is then left
    // alone.
    if (!targetAccountID_.isNull())
        services_.selectAccount(targetAccountID_);
    // The import cannot be undone, and what Undo held before it would act on a store it has changed.
    context_.undoManager().removeAllActions();
    services_.save();
    // Closes the sheet before the alert, so the message does not appear over a progress view that
    // has nothing left to show.
    emit closed();
    if (createdNothing)
        services_.alert({QStringLiteral("No transaction was imported."),
                         QStringLiteral("The file holds no transactions to import."),
                         {},
                         0,
                         false});
    else
        services_.alert({QStringLiteral("The import is complete."), summaryText(result), {}, 0, false});
    targetAccountID_ = ObjectID();
    csvAccountsDictionary_.reset();
    userSelectedDateFormat_.reset();
}

// Accounts are named only if some were added, while transactions and categories are listed even at
// zero: 0 accounts, 1 transaction and 0 categories give the parts "1 transaction" and "0 new
// categories".
QString ImportFromAppController::summaryText(const ImportOperationResult& result) {
    auto count = [](qsizetype number, const char* one, const char* many) {
        return number == 1 ? QStringLiteral("1 %1").arg(QLatin1String(one))
                           : QStringLiteral("%1 %2").arg(number).arg(QLatin1String(many));
    };
    QStringList parts;
    if (!result.accountsAdded.isEmpty())
        parts.append(count(result.accountsAdded.size(), "account", "accounts"));
    parts.append(count(result.transactionsAdded.size(), "transaction", "transactions"));
    parts.append(count(result.categoriesAdded.size(), "new category", "new categories"));
    return QStringLiteral("Imported %1.").arg(naturalLanguageList_dl(parts));
}

// A failed save is not retried: the sheet closes, the alert is shown, and the process is asked to
// exit with status 1, in this order so that the message is seen first.
void ImportFromAppController::crashWithError(const QString& message) {
    endOperation();
    emit closed();
    services_.alert(ImportAlerts::crash(message));
    services_.exitProcess(1);
}

// Sorts failures by the exception's name. "Abort" returns quietly, a date failure keeps the
// account and CSV data for a retry, and the rest show an alert and fall through to the main view,
// which clears them.
void ImportFromAppController::handleImportException(const ImportException& exception) {
    endOperation();
    const QString& name = exception.name();
    if (name == QLatin1String("Abort")) {
        showMainSheet();
        return;
    }
    if (name == QLatin1String("DateFormatException")) {
        showDateFormatSheet(exception);
        return;
    }
    if (name == QLatin1String("DLParseException") || name == QLatin1String("ParseError") ||
        name == QLatin1String("Invalid field value")) {
        services_.alert(ImportAlerts::appFormatError(exception.reason().value_or(QString())));
    } else if (name == QLatin1String("DLParseEncodingException")) {
        services_.alert(ImportAlerts::encodingError());
    } else {
        qWarning().noquote() << QStringLiteral("Import exception: %1").arg(name);
        qDebug().noquote() << exception.what();
        services_.alert(ImportAlerts::unexpectedError());
    }
    showMainSheet();
}

// An order that cannot be parsed is returned unchanged, so the message still shows what the
// exception carried.
QString ImportFromAppController::humanReadableDateFormat(const QString& order) {
    const std::optional<DateOrder> known = dateOrderFromText(order);
    return known ? DateOrderSamples::readableOrder(*known) : order;
}

// Turns the exception's details into the view's texts, its visible items and its preselection. An
// order that has just failed is hidden, so that the same choice cannot be repeated at once.
void ImportFromAppController::showDateFormatSheet(const ImportException& exception) {
    const QVariantMap& info = exception.userInfo();
    sampleDate_ = info.value(QStringLiteral("sampleText")).toString();
    dateSamples_ = info.value(QStringLiteral("samples")).toStringList();
    // Without a list of samples the single sample text stands in for it, so the reading under the
    // pop-up still has a date to show.
    if (dateSamples_.isEmpty() && !sampleDate_.isEmpty())
        dateSamples_ = {sampleDate_};
    const QString format = info.value(QStringLiteral("dateFormat")).toString();
    const std::optional<DateOrder> order = dateOrderFromText(format);
    // The item numbers are one off from a plain list of orders because Automatic takes 0, hence
    // the explicit mapping.
    auto itemOf = [](DateOrder dateOrder) {
        return dateOrder == DateOrder::MDY ? MDY : dateOrder == DateOrder::DMY ? DMY : YMD;
    };
    // Starts from all items each time; otherwise an order hidden by an earlier failure would stay
    // hidden.
    itemVisible_ = {true, true, true, true};
    const QString reason = exception.reason().value_or(QString());
    const QString readable = humanReadableDateFormat(format);
    // The order of the branches counts: the ask cases run from most to least information, and the
    // one with a ground must come before the one with only an order, which would match it too.
    if (reason == ParsingFailedWithSelectedDateFormat) {
        dateFormatTitle_ = QStringLiteral("Please choose another date format.");
        dateFormatMessage_ =
            QStringLiteral("Dates could not be read with the specified date format (%1).").arg(readable);
        // With DMY chosen and failed, Automatic, MDY and YMD remain, and Automatic is preselected.
        if (order)
            itemVisible_[size_t(itemOf(*order))] = false;
        selectedItem_ = Automatic;
    } else if (reason == ParsingFailedWithDetectedDateFormat) {
        dateFormatTitle_ = QStringLiteral("Please specify the date format.");
        dateFormatMessage_ =
            QStringLiteral("Dates could not be read with the automatically detected date format (%1).")
                .arg(readable);
        // Detection itself has failed here, so Automatic goes as well. If DMY was detected, MDY
        // and YMD remain and MDY is selected; if MDY was detected, DMY comes first.
        itemVisible_[Automatic] = false;
        if (order)
            itemVisible_[size_t(itemOf(*order))] = false;
        selectFirstVisibleItem();
    } else if (reason == AskForDateFormat && order && info.contains(QStringLiteral("ground"))) {
        // The dates read in more than one order: no order was determined, one is offered.
        dateFormatTitle_ = QStringLiteral("Please confirm the date format.");
        dateFormatMessage_ = DateOrderSamples::preselectionReason(
            DateOrderGround(info.value(QStringLiteral("ground")).toInt()), *order);
        itemVisible_[Automatic] = false;
        selectedItem_ = itemOf(*order);
    } else if (reason == AskForDateFormat && order) {
        dateFormatTitle_ = QStringLiteral("Please specify the date format.");
        dateFormatMessage_ = QStringLiteral("%1 is the automatically determined date format.").arg(readable);
        itemVisible_[Automatic] = false;
        selectedItem_ = itemOf(*order);
    } else if (reason == AskForDateFormat) {
        dateFormatTitle_ = QStringLiteral("Please specify the date format.");
        dateFormatMessage_ = QStringLiteral("The date format could not be automatically determined.");
        itemVisible_[Automatic] = false;
        selectedItem_ = MDY;
    } else {
        dateFormatTitle_ = QStringLiteral("Please specify the date format.");
        dateFormatMessage_ = QStringLiteral("Date format could not be automatically determined from file.");
        itemVisible_[Automatic] = false;
        selectedItem_ = MDY;
    }
    show(View::DateFormat);
}

// Automatic stands for no particular order, so there is nothing to read the samples in.
QString ImportFromAppController::dateSampleReading(DateFormatItem item) const {
    if (item == Automatic)
        return {};
    return DateOrderSamples::reading(dateSamples_, item == MDY   ? DateOrder::MDY
                                                   : item == DMY ? DateOrder::DMY
                                                                 : DateOrder::YMD);
}

// Walks the items in enum order, so Automatic wins if it is visible. The reset first makes "none
// visible" an empty optional instead of a stale choice.
void ImportFromAppController::selectFirstVisibleItem() {
    selectedItem_.reset();
    for (int item = Automatic; item <= YMD; ++item)
        if (itemVisible_[size_t(item)]) {
            selectedItem_ = DateFormatItem(item);
            return;
        }
}

// Automatic becomes an empty optional, which tells the operation that no order was chosen. QIF
// begins again from the file, while CSV goes straight to the operation with the kept data;
// beginImportOperation() would parse the file anew and show the column settings a second time.
void ImportFromAppController::confirmDateFormatSelection(DateFormatItem item) {
    userSelectedDateFormat_ = item == Automatic ? std::nullopt
                              : item == MDY     ? std::optional(DateOrder::MDY)
                              : item == DMY     ? std::optional(DateOrder::DMY)
                                                : std::optional(DateOrder::YMD);
    if (isQIFImport_)
        beginImportOperation();
    else
        performCSVImportOperation();
}

void ImportFromAppController::cancelDateFormatSheet() {
    userSelectedDateFormat_.reset();
    showMainSheet();
}
