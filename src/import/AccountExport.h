#pragma once

#include "import/DateParser.h"
#include "model/PlainSplit.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Account;
class Transaction;

// The transactions of one account as a CSV text for a spreadsheet ("Date,Title,Category,Note,Amount",
// one line per split) or a QIF text for another finance application ("!Type:Bank", one record per
// transaction), newest first, and their writing to a file. Amounts are plain exact decimals: a leading
// minus sign, a point, no grouping and no trailing fraction zeros. CSV dates are written month first, QIF
// dates day first.
class AccountExport {
public:
    static QString exportTransactionsToCSV(const Account& account);
    // An account with a start balance other than zero begins with the record QIF has for it: the payee
    // "Opening Balance" and the account's own name in brackets as its category, on the start-balance day.
    static QString exportTransactionsToQIF(const Account& account);

    // The date order of a text these exports wrote, known by its layout; nothing for any other text.
    // A QIF text is recognised when it holds nothing but the header and records line for line as
    // exportTransactionsToQIF writes them (zero-padded days, amounts without trailing fraction zeros) and
    // at least one amount has fewer than two decimals, as no bank writes it; a CSV file when its first
    // row is the export's header. A file of this layout whose every amount has two decimals is not told
    // apart from others; its dates are then preselected in the region's order.
    static std::optional<DateOrder> dateOrderOfExportedQIF(const QString& text);
    static std::optional<DateOrder> dateOrderOfExportedCSV(const QStringList& firstRow);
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
