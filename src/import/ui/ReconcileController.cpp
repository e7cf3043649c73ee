/*
 * Takes a bank statement file through reading, an optional choice of statement and the comparison,
 * then puts the result into words. import() fills activityDictionary_, which stays set only while
 * a choice is open or reconcile() is working; reconcile() turns it into findings_ and emits
 * findingsChanged, after which findingsText() has something to say. Failures are reported through
 * the alert service and leave no dictionary behind.
 */
#include "import/ui/ReconcileController.h"

#include "import/ImportException.h"
#include "import/OFXReader.h"
#include "import/ui/ImportAlerts.h"
#include "import/ui/ImportController.h"
#include "model/Account.h"
#include "platform/foundation/DateText.h"

#include <QFileInfo>

ReconcileController::ReconcileController(ObjectContext& context, Services services)
    : context_(context), services_(std::move(services)) {}

// Keeps the object ID rather than the pointer; account() looks it up at each use, and its callers
// handle null. Resetting both results drops an open choice and the findings of the previous
// account.
void ReconcileController::showForAccount(Account* account) {
    accountID_ = account ? account->objectID() : ObjectID();
    activityDictionary_.reset();
    findings_.reset();
    emit findingsChanged();
}

Account* ReconcileController::account() const {
    return Account::findByID(accountID_, context_);
}

void ReconcileController::import() {
    if (!account() || filename_.isEmpty())
        return;
    const QString extension = QFileInfo(filename_).suffix().toLower();
    // Tracked before the extension is checked, so refused file types are counted too. The suffix
    // is lowercased, which makes "May.OFX" pass as "ofx".
    services_.track(QStringLiteral("Import from Bank"), {{QStringLiteral("Extension"), extension}});
    if (extension != QLatin1String("ofx") && extension != QLatin1String("qfx")) {
        services_.alert(
            ImportAlerts::unknownExtension(QFileInfo(filename_).fileName(), QStringLiteral("ofx or qfx")));
        return;
    }
    try {
        activityDictionary_ = OFXReader::readFileForTransactions(filename_);
    } catch (const ImportException& exception) {
        // A throwing read assigns nothing, so the dictionary of an earlier file could still be
        // there; without the reset its choice would stay open.
        activityDictionary_.reset();
        services_.save();
        services_.alert(exception.name() == QLatin1String("DLParseEncodingException")
                            ? ImportAlerts::encodingError()
                            : ImportAlerts::bankParseError(exception));
        return;
    }
    // With two or more statements the dictionary is kept and work stops until chooseStatement is
    // called. Otherwise reconciling starts at once.
    if (activityDictionary_->accounts.size() >= 2) {
        emit statementChoiceNeeded();
        return;
    }
    reconcile();
}

// Labels are in file order, so a label's position is the index that chooseStatement expects.
QStringList ReconcileController::statementChoices() const {
    QStringList labels;
    if (activityDictionary_ && activityDictionary_->accounts.size() >= 2)
        for (const ActivityAccount& record : activityDictionary_->accounts)
            labels.append(ImportController::accountLabel(record));
    return labels;
}

void ReconcileController::chooseStatement(int index) {
    if (!activityDictionary_ || index < 0 || index >= activityDictionary_->accounts.size())
        return;
    // A copy, not a reference, because the next line replaces the list it comes from. With three
    // statements and index 1, the list shrinks to the second one alone, and statementChoices is
    // empty from then on.
    const ActivityAccount chosen = activityDictionary_->accounts.at(index);
    activityDictionary_->accounts = {chosen};
    reconcile();
}

void ReconcileController::reconcile() {
    Account* target = account();
    if (!target || !activityDictionary_)
        return;
    // Collected in a local, so an exception leaves the findings already shown untouched and emits
    // no signal.
    ReconcileFindings found;
    try {
        BankReconciliation::reconcileTransactions(*target, *activityDictionary_, &found);
    } catch (const ImportException& exception) {
        activityDictionary_.reset();
        services_.save();
        services_.alert(ImportAlerts::bankParseError(exception));
        return;
    }
    services_.save();
    activityDictionary_.reset();
    findings_ = std::move(found);
    // Emitted after findings_ is set, since a listener that calls findingsText() at once must get
    // the new result.
    emit findingsChanged();
}

// Empty until a reconciliation has succeeded. Each entry of the list becomes one line, and an
// empty entry makes the blank line between sections. If the account no longer exists, amounts use
// a default formatter.
QString ReconcileController::findingsText() const {
    if (!findings_)
        return {};
    const Account* target = account();
    const CurrencyFormatter formatter = target ? target->formatterWithCents(true) : CurrencyFormatter();
    const DateText dates(DateText::Form::Short);
    auto line = [&](const ReconcileFindings::Line& item) {
        return QStringLiteral("%1   %2   %3")
            .arg(dates.text(item.date), formatter.stringForObjectValue(QVariant::fromValue(item.amount)),
                 item.name);
    };
    const auto money = [&](const Decimal& amount) {
        return formatter.stringForObjectValue(QVariant::fromValue(amount));
    };
    QStringList text;
    if (findings_->startBalanceSet) {
        text.append(
            QStringLiteral("The account had no transactions: its start balance was set to %1, so that "
                           "with the statement's lines its balance is the statement's ledger balance "
                           "of %2.")
                .arg(money(*findings_->startBalanceSet),
                     money(findings_->ledgerBalance.value_or(Decimal()))));
        text.append(QString());
    }
    if (findings_->unmatchedFileLines.isEmpty() && findings_->unmatchedTransactions.isEmpty()) {
        text.append(
            QStringLiteral("Every line of the statement has a cleared transaction of the same amount, "
                           "and every cleared transaction since 2019 has its line."));
        return text.join(u'\n');
    }
    if (!findings_->unmatchedFileLines.isEmpty()) {
        text.append(
            QStringLiteral("Lines of the statement without a cleared transaction of the same amount:"));
        for (const ReconcileFindings::Line& item : findings_->unmatchedFileLines)
            text.append(line(item));
        // Lines just imported are new until reviewed, and only cleared transactions count.
        const qsizetype awaiting = findings_->unmatchedAwaitingReview;
        // Of five unmatched lines, two awaiting review give "2 of them", while all five give "Each
        // of them"; at zero no hint is added.
        if (awaiting > 0)
            text.append(QString());
        if (awaiting > 0)
            text.append(
                (awaiting == findings_->unmatchedFileLines.size()
                     ? QStringLiteral(
                           "Each of them has a transaction of the same amount that is not cleared yet "
                           "(new from the bank, or pending): review those transactions and "
                           "reconcile again.")
                     : QStringLiteral(
                           "%1 of them have a transaction of the same amount that is not cleared yet "
                           "(new from the bank, or pending): review those transactions and "
                           "reconcile again.")
                           .arg(awaiting)));
    }
    if (!findings_->unmatchedTransactions.isEmpty()) {
        if (!text.isEmpty())
            text.append(QString());
        text.append(QStringLiteral("Cleared transactions since 2019 without a line in the statement:"));
        for (const ReconcileFindings::Line& item : findings_->unmatchedTransactions)
            text.append(line(item));
    }
    return text.join(u'\n');
}
