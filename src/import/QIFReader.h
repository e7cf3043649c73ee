#pragma once

#include "import/AccountDictionary.h"
#include "import/ActivityDictionary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Reads Quicken Interchange Format text: a bank's activity file (one "!Type:" list of transactions), an
// accounts file of another finance application ("!Account" blocks, each followed by its transactions)
// and a transactions-only file of another application. A record is a group of lines that each start
// with a field code, ended by a line holding "^"; text after the last "^" line belongs to no record, and
// a record without any field (a "^" alone, or header lines only) is passed over. Records, headers and
// account blocks are found in one pass over the lines, fields by ICU regular expressions inside a
// record, so reading takes time in proportion to the text. LF, CR LF and CR line ends read alike.
class QIFReader {
public:
    // A bank file. Its encoding is detected, else taken as Windows-1252, the code page of most banks'
    // QIF exports. Raises DLParseEncodingException when the file cannot be read, and what
    // parseForTransactions raises.
    // `currencyDecimals` are those of the account's currency: the amounts of the whole file settle
    // whether "4.750" is a decimal amount, and where they do not tell, the currency does.
    static ActivityDictionary parseFileForTransactions(const QString& path, int currencyDecimals = 2);
    // Raises DLParseException ("Missing date in record.", "Missing amount in record.", "Amount could
    // not be parsed...").
    static ActivityDictionary parseForTransactions(const QString& text, int currencyDecimals = 2);

    // Files of another application, read with the detected encoding or as ISO Latin-1.
    // Raise DLParseEncodingException, QIFParseError ("ParseError") and DLParseException.
    // `eachRecord` runs before every transaction record; what it raises ends the reading (an import's
    // Abort answers while a large file is read).
    using RecordHook = std::function<void()>;
    static QList<AccountDictionary> parseAccountsFileFromApp(const QString& path,
                                                             const RecordHook& eachRecord = {});
    static QList<AccountDictionary> parse(const QString& text, const RecordHook& eachRecord = {});
    static AccountDictionary parseTransactionsOnlyFileFromApp(const QString& path,
                                                              const RecordHook& eachRecord = {});
    static AccountDictionary parseTransactionsOnlyStringFromApp(const QString& text,
                                                                const RecordHook& eachRecord = {});
    static bool fileContainsOnlyTransactions(const QString& path);
    static bool stringContainsOnlyTransactions(const QString& text);

    static QStringList records(const QString& text) { return records(text, -1); }
    static QString record(const QString& text) { return records(text, 1).first(); }
    // Raises QIFParseError when `count` is not -1 and differs from the number found; its reason quotes
    // the text's first line only.
    static QStringList records(const QString& text, int count);
    // The rest of the first line of the record that starts with the code; nothing when there is none
    // or it is blank.
    static std::optional<QString> field(const QString& code, const QString& record);
    static QStringList splits(const QString& record);
    static void writeSplitsInRecord(const QString& record, AccountLine& line);
    template <typename Line>
    static void setCheckNumberAndPendingFlagForTransaction(Line& line, const QString& record);
    static QString processName(const QString& text);

private:
    static QString readAppFile(const QString& path);
    static AccountLine appLine(const QString& record);
};
