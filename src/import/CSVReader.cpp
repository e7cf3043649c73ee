/*
 * Reads rows already split into cells into import records, with a settings map that says which
 * column holds which field. Both record builders go over the rows twice: the first pass gathers
 * the amount texts and settles how the file writes amounts, the second reads each row by that
 * convention. One row filter serves both passes, so a skipped header or blank row neither sways
 * the convention nor gives a line. Nothing is kept between calls; each helper works from the row
 * and settings it is handed.
 */
#include "import/CSVReader.h"

#include "import/AccountExport.h"
#include "import/AmountParser.h"
#include "import/CSVImportSettings.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "import/ReaderPattern.h"

using namespace CSVImportSettings;

namespace {

// A record without a mapping gives an empty map. Looking a field up in it then gives an invalid
// QVariant, which the column readers take as column 0.
QVariantMap mapping(const QVariantMap& settings) {
    return settings.value(CSVColumnMappingKey).toMap();
}

// An option absent from the record reads as false.
bool option(const QVariantMap& settings, const QString& key) {
    return settings.value(key).toBool();
}

// A row without cells counts as blank too, since all_of holds for an empty range.
bool isBlankRow(const QStringList& row) {
    return std::all_of(row.cbegin(), row.cend(),
                       [](const QString& text) { return text.trimmed().isEmpty(); });
}

// Cells are compared trimmed and without regard to letter case, so " DATE" repeats "Date". Rows of
// different length never match, which also keeps the index within both rows.
bool sameCells(const QStringList& row, const QStringList& header) {
    if (row.size() != header.size())
        return false;
    for (qsizetype i = 0; i < row.size(); ++i)
        if (row[i].trimmed().compare(header[i].trimmed(), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The rows that give lines: after the header row, when there is one, and without blank rows or rows that
// repeat the header (some banks end the file with it).
// A sign that does not read is refused with its row's number in the user info, 1 for the file's first row.
template <typename Each> void eachLineRow(const CSVRows& rows, const QVariantMap& settings, Each each) {
    // False for an empty file even when the option is set, so rows[0] below is read only when it
    // exists. Without a header the first row gives a line, and later rows equal to it are kept.
    const bool hasHeader = option(settings, CSVHasHeaderKey) && !rows.isEmpty();
    for (qsizetype i = hasHeader ? 1 : 0; i < rows.size(); ++i) {
        if (isBlankRow(rows[i]) || (hasHeader && sameCells(rows[i], rows[0])))
            continue;
        // The row readers see one row and not its place in the file, so the number is added here,
        // on the way out.
        try {
            each(rows[i]);
        } catch (const DLCSVParseException& exception) {
            // Refusals for other reasons pass through unchanged, without a row number.
            if (exception.reason() != DLCSVParseExceptionInvalidAmountSign)
                throw;
            QVariantMap info = exception.userInfo();
            // Blank rows and the header are counted as well: with a header at index 0, a bad sign
            // in the row below it is reported as row 2. The info already there, such as the
            // offending text, is kept.
            info.insert(QStringLiteral("row"), qlonglong(i + 1));
            throw DLCSVParseException(exception.reason().value_or(QString()), info);
        }
    }
}

// How this file writes its amounts, from every amount it holds. An unreadable column is refused with
// the reason, as an unreadable amount is.
AmountParser::Convention amountConvention(const CSVRows& rows, const QVariantMap& settings,
                                          int currencyDecimals) {
    const QVariantMap columns = mapping(settings);
    // With separate columns the texts of both are gathered, as withdrawals and deposits are later
    // read by the same convention.
    QList<QVariant> amountColumns;
    if (option(settings, CSVSeparateDepositWithdrawalKey))
        amountColumns = {columns.value(CSVWithdrawal), columns.value(CSVDepositKey)};
    else
        amountColumns = {columns.value(CSVAmountKey)};
    QStringList texts;
    eachLineRow(rows, settings, [&](const QStringList& row) {
        for (const QVariant& column : amountColumns) {
            const qlonglong index = column.isValid() ? column.toLongLong() : 0;
            // A row too short for the column adds nothing here. Refusing it is left to
            // stringValueAtColumn, when the row itself is read and that cell is needed.
            if (index >= 0 && index < row.size())
                texts.append(row[qsizetype(index)]);
        }
    });
    try {
        return AmountParser::readingForColumn(texts, currencyDecimals);
    } catch (const DLParseException& exception) {
        // Callers handle one exception type for a file, so the parser's exception is turned into
        // the CSV one, with its reason kept under "why".
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat,
                                  {{QStringLiteral("why"), exception.reason().value_or(QString())}});
    }
}

} // namespace

// A field that was never mapped arrives as an invalid QVariant and reads the first column. A
// negative index is refused like one past the end.
QString CSVReader::stringValueAtColumn(const QVariant& column, const QStringList& row) {
    const qlonglong index = column.isValid() ? column.toLongLong() : 0;
    if (index < 0 || index >= row.size())
        throw DLCSVParseException(DLCSVParseExceptionUnknownReason);
    return row[qsizetype(index)];
}

std::optional<QString> CSVReader::mappedText(const QString& fieldKey, const QStringList& row,
                                             const QVariantMap& settings) {
    const QVariantMap columns = mapping(settings);
    // Optional fields go by whether the key is in the mapping. The date and amount readers skip
    // this check and so fall back to column 0.
    if (!columns.contains(fieldKey))
        return std::nullopt;
    // An empty cell is an empty text, not none: a mapped column always gives its value.
    const QString text = stringValueAtColumn(columns.value(fieldKey), row);
    // A null QString is replaced by an empty one that is not null, so that later code can tell a
    // mapped empty cell from a missing value.
    return text.isNull() ? QStringLiteral("") : text;
}

// A cheap test before parsing: there must be a digit, and no Latin letter or slash. "1,234.50"
// passes, while "12/05", "USD 5" and an empty cell do not.
bool CSVReader::looksLikeAmountString(const QString& text) {
    static const ReaderPattern digits(QStringLiteral("\\d+"));
    static const ReaderPattern lettersOrSlash(QStringLiteral("[a-zA-Z/]"));
    return digits.contains(text) && !lettersOrSlash.contains(text);
}

// Checks only the shape of the text and returns it as written, spaces included.
QString CSVReader::dateStringFromRow(const QStringList& row, const QVariantMap& settings) {
    const QString text = stringValueAtColumn(mapping(settings).value(CSVDateKey), row);
    if (!DateParser::looksLikeDateString(text))
        throw DLCSVParseException(DLCSVParseExceptionInvalidDateFormat,
                                  {{QStringLiteral("string"), ImportException::excerpt(text)}});
    return text;
}

Decimal CSVReader::amountFromRow(const QStringList& row, const QVariantMap& settings,
                                 const AmountParser::Convention& convention) {
    const QVariantMap columns = mapping(settings);
    QString amountText;
    std::optional<AmountSide> side;
    if (option(settings, CSVSeparateDepositWithdrawalKey)) {
        const QString withdrawal = stringValueAtColumn(columns.value(CSVWithdrawal), row);
        // A withdrawal column holding a zero ("0.00", "0,00") leaves the amount to the deposit column.
        bool withdrawn = false;
        if (!withdrawal.trimmed().isEmpty()) {
            // Plain decimal text is tried first, then the file's own convention.
            std::optional<Decimal> value = Decimal::fromString(withdrawal.trimmed());
            if (!value) {
                try {
                    value = AmountParser::readAmount(withdrawal, convention);
                } catch (const DLParseException&) {
                }
            }
            // A text that neither attempt could read counts as a withdrawal, so it goes on to the
            // checks below instead of being silently passed over for the deposit.
            withdrawn = !value || !value->isZero();
        }
        // The withdrawal becomes negative through its text: "25.00" is read as "-25.00". The
        // deposit cell is fetched only when there is no withdrawal, so a row that ends before it
        // is refused only then.
        amountText = withdrawn ? QLatin1Char('-') + withdrawal
                               : stringValueAtColumn(columns.value(CSVDepositKey), row);
    } else {
        amountText = stringValueAtColumn(columns.value(CSVAmountKey), row);
        if (option(settings, CSVSeparateAmountSignKey)) {
            const QString sign = stringValueAtColumn(columns.value(CSVAmountSignKey), row);
            if (!sign.trimmed().isEmpty()) {
                side = amountSideOf(sign);
                if (!side)
                    throw DLCSVParseException(DLCSVParseExceptionInvalidAmountSign,
                                              {{QStringLiteral("string"), ImportException::excerpt(sign)}});
            }
        }
    }
    // Made once for both refusals below, which differ only in whether the text failed the quick
    // test or the parser.
    const QVariantMap offending{{QStringLiteral("string"), ImportException::excerpt(amountText)}};
    if (!looksLikeAmountString(amountText))
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat, offending);
    Decimal amount;
    try {
        amount = AmountParser::readAmount(amountText, convention);
    } catch (const DLParseException&) {
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat, offending);
    }
    // Without a sign column, or with a blank sign, the amount keeps the sign it was written with.
    if (!side)
        return amount;
    // Only the exact text "credit" turns the sides round; an absent or unknown setting means
    // debit.
    const AmountSide negative = settings.value(CSVAmountSignNegativeKey).toString() == CSVNegativeCredit
                                    ? AmountSide::Credit
                                    : AmountSide::Debit;
    // The amount's own sign is dropped first. With debit as the negative side, "-12.50" marked CR
    // gives 12.50, and "12.50" marked DR gives -12.50.
    return *side == negative ? amount.absolute_dl().negate_dl() : amount.absolute_dl();
}

// The whole trimmed cell must be one of the words: " Dr " is a debit, "DR 5" is none. Reading
// amounts and proposing a column both go by this list, so a new word here affects both.
std::optional<CSVReader::AmountSide> CSVReader::amountSideOf(const QString& text) {
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("debit") || word == QLatin1String("dr") || word == QLatin1String("d") ||
        word == QLatin1String("-"))
        return AmountSide::Debit;
    if (word == QLatin1String("credit") || word == QLatin1String("cr") || word == QLatin1String("c") ||
        word == QLatin1String("+"))
        return AmountSide::Credit;
    return std::nullopt;
}

// Needs a first row and at least one more; the first is treated as a header whatever the settings
// say, as none are passed in.
int CSVReader::proposedSignColumn(const CSVRows& rows, int amountColumn) {
    if (rows.size() < 2 || amountColumn < 0 || amountColumn >= rows.first().size())
        return -1;
    // The rows that give lines, as a header is read: blank rows and repeats of the header aside.
    QList<const QStringList*> lineRows;
    // Pointers into the caller's rows avoid copying; they are valid only while `rows` is
    // unchanged.
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (!isBlankRow(rows[i]) && !sameCells(rows[i], rows[0]))
            lineRows.append(&rows[i]);
    // One amount that is negative or cannot be read rules out every column: a file that writes its
    // own minus signs needs no sign column.
    for (const QStringList* row : lineRows) {
        const QString& text = row->at(amountColumn);
        if (text.trimmed().isEmpty())
            continue;
        if (!looksLikeAmountString(text))
            return -1;
        try {
            if (AmountParser::readAmount(text).isNegative())
                return -1;
        } catch (const DLParseException&) {
            return -1;
        }
    }
    for (int column = 0; column < rows.first().size(); ++column) {
        if (column == amountColumn)
            continue;
        bool words = true;
        bool any = false;
        // Stops at the first text that is not a sign word. A column of blanks alone leaves `any`
        // false and is not proposed.
        for (qsizetype i = 0; i < lineRows.size() && words; ++i) {
            const QString& text = lineRows[i]->at(column);
            if (text.trimmed().isEmpty())
                continue;
            words = amountSideOf(text).has_value();
            any = true;
        }
        // The leftmost fitting column wins.
        if (words && any)
            return column;
    }
    return -1;
}

std::optional<QString> CSVReader::payeeStringFromRow(const QStringList& row, const QVariantMap& settings) {
    return mappedText(CSVPayeeKey, row, settings);
}

std::optional<QString> CSVReader::memoFromRow(const QStringList& row, const QVariantMap& settings) {
    return mappedText(CSVMemoKey, row, settings);
}

std::optional<QString> CSVReader::categoryFromRow(const QStringList& row, const QVariantMap& settings) {
    return mappedText(CSVCategoryKey, row, settings);
}

std::optional<int64_t> CSVReader::checkNumberFromRow(const QStringList& row, const QVariantMap& settings) {
    const std::optional<QString> text = mappedText(CSVCheckNumberKey, row, settings);
    if (!text)
        return std::nullopt;
    // A cell that is empty, not a number or has decimals gives no check number rather than
    // refusing the row: "1042" gives 1042, "10.5" gives none.
    const std::optional<Decimal> number = Decimal::fromString(text->trimmed());
    if (!number || number->fractionDigits() != 0)
        return std::nullopt;
    return number->toInt64();
}

ActivityDictionary CSVReader::readRows(const CSVRows& rows, const QVariantMap& settings,
                                       int currencyDecimals) {
    // Must come before any row is read, since each amount needs the convention settled from the
    // whole file.
    const AmountParser::Convention convention = amountConvention(rows, settings, currencyDecimals);
    ActivityDictionary result;
    result.format = QStringLiteral("csv");
    if (!rows.isEmpty())
        result.exportDateOrder = AccountExport::dateOrderOfExportedCSV(rows.first());
    ActivityAccount account;
    // Refers into `account`, so the account is moved into the result only after the last line is
    // appended.
    QList<ActivityLine>& lines = account.lines();
    eachLineRow(rows, settings, [&](const QStringList& row) {
        ActivityLine line;
        line.dateString = dateStringFromRow(row, settings);
        line.amount = amountFromRow(row, settings, convention);
        line.name = payeeStringFromRow(row, settings);
        lines.append(std::move(line));
    });
    // Added even when no row gave a line, so the result holds one account in either case.
    result.accounts.append(std::move(account));
    return result;
}

AccountDictionary CSVReader::accountDictionaryFromRows(const CSVRows& rows, const QVariantMap& settings,
                                                       int currencyDecimals) {
    const AmountParser::Convention convention = amountConvention(rows, settings, currencyDecimals);
    AccountDictionary account;
    if (!rows.isEmpty())
        account.exportDateOrder = AccountExport::dateOrderOfExportedCSV(rows.first());
    eachLineRow(rows, settings, [&](const QStringList& row) {
        AccountLine line;
        line.dateString = dateStringFromRow(row, settings);
        line.amount = amountFromRow(row, settings, convention);
        line.payee = payeeStringFromRow(row, settings);
        line.memo = memoFromRow(row, settings);
        line.checkNumber = checkNumberFromRow(row, settings);
        line.isPending = false;
        // The category travels in a split, so each line gets exactly one, with a null text when no
        // category column is mapped.
        line.splits.append(
            SplitRecord{categoryFromRow(row, settings).value_or(QString()), std::nullopt, std::nullopt});
        account.transactions.append(std::move(line));
    });
    return account;
}
