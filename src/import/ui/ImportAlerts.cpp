/*
 * Builds the texts of the import alerts and returns them as requests; showing them is left to the
 * caller. The texts that point to support take its address from supportEmail(), and
 * bankParseError() puts the words of plainWordsFor() before the reader's technical reason.
 */
#include "import/ui/ImportAlerts.h"

#include "import/ImportException.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/WebAddresses.h"

namespace ImportAlerts {

// The setting is read on each call, and one that holds only spaces counts as empty. The result is
// placed in the middle of a sentence, so the substitute has to read well there too.
QString supportEmail() {
    const QString address = UserDefaults::standard().stringForKey(WebAddresses::kSupportMailKey).trimmed();
    // The shipped setting is empty: the texts then name the support without an address.
    return address.isEmpty() ? QStringLiteral("Tovalinder's support") : address;
}

QString plainWordsFor(const QString& reason, bool isAccountsFile) {
    // This goes before the tests on the reason: for an accounts file the advice is the same
    // whatever the reader complained about.
    if (isAccountsFile)
        return QStringLiteral("This file holds the accounts of another application. Use File > Import from "
                              "App to bring them in.");
    // The reasons are recognised by their English wording. If a reader's message changes, the
    // matching text here must change with it, or the person sees only the technical detail.
    if (reason.startsWith(QLatin1String("Expected 1 LEDGERBAL(s)")))
        return QStringLiteral(
            "The bank's file lacks the closing balance, so it cannot be imported as a first "
            "statement.");
    if (reason.startsWith(QLatin1String("The file is not an OFX file")) ||
        reason == QLatin1String("The file holds no QIF records."))
        return QStringLiteral("This is not a bank activity file.");
    // An empty result tells bankParseError() to show the detail alone.
    return {};
}

AlertRequest bankParseError(const ImportException& exception, bool isAccountsFile) {
    const QString reason = exception.reason().value_or(QString());
    const QString ownWords = plainWordsFor(reason, isAccountsFile);
    // Both values go in with one arg() call, so a percent sign followed by a digit inside the
    // reason is not taken for a place to fill.
    const QString detail =
        QStringLiteral(
            "Make sure this is an activity file downloaded from your bank's website. If you continue "
            "to have problem, please email %1 and attach a copy the file you are trying to import. "
            "(Parse error: %2)")
            .arg(supportEmail(), reason);
    // For the reason "The file holds no QIF records." the body starts with "This is not a bank
    // activity file.", then comes a blank line and the general advice, which ends with that reason
    // in brackets.
    return {QStringLiteral("The selected file could not be imported."),
            ownWords.isEmpty() ? detail : ownWords + QStringLiteral("\n\n") + detail,
            {},
            0,
            false};
}

AlertRequest encodingError() {
    return {
        QStringLiteral("The encoding of the file could not be determined."),
        QStringLiteral("The file was not imported. Please contact %1 with the file attached for assistance.")
            .arg(supportEmail()),
        {},
        0,
        false};
}

AlertRequest emptyCSV() {
    return {QStringLiteral("The selected CSV file is empty."),
            QStringLiteral("Please select another file and try again."),
            {},
            0,
            false};
}

// `expected` goes into the sentence as it is, so the caller passes the endings already written as
// a readable list.
AlertRequest unknownExtension(const QString& fileName, const QString& expected) {
    return {QStringLiteral("The file \"%1\" cannot be imported.").arg(fileName),
            QStringLiteral("Only files ending in %1 can be imported here.").arg(expected),
            {},
            0,
            false};
}

AlertRequest dateAdvice() {
    return {QStringLiteral("Looks like you are having problem."),
            QStringLiteral(
                "The dates in the QIF file could not be parsed with the format you specified. Make sure "
                "you are specifying day, month and year in the right order. Tovalinder assumes each "
                "date field is separated by a non-digit charactor in the QIF file. If you continue to "
                "have problem, please contact %1 for help.")
                .arg(supportEmail()),
            {},
            0,
            false};
}

AlertRequest appFormatError(const QString& reason) {
    return {QStringLiteral("The file you specified is not in a format Tovalinder expects."),
            QStringLiteral("No transaction was imported. Please contact %1 if the problem persists. (%2)")
                .arg(supportEmail(), reason),
            {},
            0,
            false};
}

AlertRequest unexpectedError() {
    return {QStringLiteral("An unexpected error occurred."),
            QStringLiteral("No transaction was imported. Please contact %1 if the problem persists.")
                .arg(supportEmail()),
            {},
            0,
            false};
}

// The message becomes the headline. This is the one request here whose last value is true.
AlertRequest crash(const QString& message) {
    return {message,
            QStringLiteral("The application has to quit now. Please report this error to %1.")
                .arg(supportEmail()),
            {},
            0,
            true};
}

} // namespace ImportAlerts
