#pragma once

#include "widgets/Alerts.h"

#include <QString>

class ImportException;

// The alerts of the import sheets, with the reader's reason word for word. Where that reason is technical
// a line of our own in the person's words comes first (a statement without its closing balance, an
// accounts file given to the bank import, a file that is no bank file at all). The support address they
// name is the setting WebAddresses::kSupportMailKey ("TLSupportMailAddress").
namespace ImportAlerts {
QString supportEmail();

// The person's words for a reader's reason, or an empty text when the reason says it plainly.
// `isAccountsFile`: the file holds account blocks of another application.
QString plainWordsFor(const QString& reason, bool isAccountsFile);

// "The selected file could not be imported." for a bank file (the bank import and reconcile sheets).
AlertRequest bankParseError(const ImportException& exception, bool isAccountsFile = false);
AlertRequest encodingError();
AlertRequest emptyCSV();
AlertRequest unknownExtension(const QString& fileName, const QString& expected);
AlertRequest dateAdvice();
// The alerts of the import from another application.
AlertRequest appFormatError(const QString& reason);
AlertRequest unexpectedError();
AlertRequest crash(const QString& message);
} // namespace ImportAlerts
