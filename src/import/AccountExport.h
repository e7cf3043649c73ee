#pragma once

#include "model/PlainSplit.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>

class Account;
class Transaction;

// The transactions of one account as a CSV text for a spreadsheet ("Date,Title,Category,Note,Amount",
// one line per split) or a QIF text for another finance application ("!Type:Bank", one record per
// transaction), newest first, and their writing to a file. Amounts are plain exact decimals: a leading
// minus sign, a point, no grouping and no trailing fraction zeros.
class AccountExport {
public:
    static QString exportTransactionsToCSV(const Account& account);
    static QString exportTransactionsToQIF(const Account& account);
    // One CSV line, ended by a line feed: the day as "MM/dd/yyyy", title, category name, notes, amount.
    static QString stringForTransaction(const Transaction& transaction, const PlainSplit& split);
    // No text or the empty text: the empty text; otherwise every double quote doubled, the whole quoted,
    // with an apostrophe in front of a text a spreadsheet would take for a formula (SpreadsheetText).
    static QString csvEscapedString(const QString& text);

    // Writes the text as UTF-8 through a temporary file that replaces `path` only once complete, so a
    // failed write leaves any earlier file as it was. False with the error (DLFileErrorDomain, 256)
    // when the file cannot be written.
    static bool writeToFile(const QString& text, const QString& path, Error* error = nullptr);
};
