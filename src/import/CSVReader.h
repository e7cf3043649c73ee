#pragma once

#include "import/AccountDictionary.h"
#include "import/ActivityDictionary.h"
#include "import/AmountParser.h"
#include "import/SimpleCSVParser.h"

#include <QVariant>
#include <QVariantMap>

#include <optional>

// Turns CSV rows and the user's column mapping (the CSV import settings record) into an import record:
// an activity dictionary for a bank import, an account dictionary for an import from another
// application. Date texts stay unparsed; their order is settled later for the whole file.
// The first failing row ends the reading with DLCSVParseException; nothing is returned. The amounts of a
// file are read by one convention for the whole file, settled from all of them and, where they do not
// tell, from the number of decimals of the account's currency.
// A sign column names the side of each amount in words (debit or credit, DR or CR, D or C, - or +, in any
// letter case); the amount column's value is taken without its own sign and made negative on the side the
// settings name (debit unless told otherwise). A blank sign leaves the amount as written; any other word
// refuses the row with its number in the user info as "row" (1 for the file's first row).
class CSVReader {
public:
    enum class AmountSide { Debit, Credit };
    static std::optional<AmountSide> amountSideOf(const QString& text);
    // The first column, other than `amountColumn`, whose every text after the first row is a sign word
    // (blanks aside, at least one), when every text after the first row of `amountColumn` is an amount
    // without a minus sign: the sign column such a file most likely has. Blank rows and rows that repeat
    // the first are passed over. -1 when there is none.
    static int proposedSignColumn(const CSVRows& rows, int amountColumn);

    static ActivityDictionary readRows(const CSVRows& rows, const QVariantMap& settings,
                                       int currencyDecimals = 2);
    static AccountDictionary accountDictionaryFromRows(const CSVRows& rows, const QVariantMap& settings,
                                                       int currencyDecimals = 2);

    static QString dateStringFromRow(const QStringList& row, const QVariantMap& settings);
    static Decimal amountFromRow(const QStringList& row, const QVariantMap& settings,
                                 const AmountParser::Convention& convention = {});
    static std::optional<QString> payeeStringFromRow(const QStringList& row, const QVariantMap& settings);
    static std::optional<QString> memoFromRow(const QStringList& row, const QVariantMap& settings);
    static std::optional<QString> categoryFromRow(const QStringList& row, const QVariantMap& settings);
    static std::optional<int64_t> checkNumberFromRow(const QStringList& row, const QVariantMap& settings);
    // Raises DLCSVParseException (unknown reason) when the index is at or beyond the row's end.
    static QString stringValueAtColumn(const QVariant& column, const QStringList& row);
    static bool looksLikeAmountString(const QString& text);

private:
    static std::optional<QString> mappedText(const QString& fieldKey, const QStringList& row,
                                             const QVariantMap& settings);
};
