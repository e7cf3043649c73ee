#include "import/CSVReader.h"

#include "import/AmountParser.h"
#include "import/CSVImportSettings.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "import/ReaderPattern.h"

using namespace CSVImportSettings;

namespace {

QVariantMap mapping(const QVariantMap& settings) {
    return settings.value(CSVColumnMappingKey).toMap();
}

bool option(const QVariantMap& settings, const QString& key) {
    return settings.value(key).toBool();
}

bool isBlankRow(const QStringList& row) {
    return std::all_of(row.cbegin(), row.cend(),
                       [](const QString& text) { return text.trimmed().isEmpty(); });
}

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
template <typename Each> void eachLineRow(const CSVRows& rows, const QVariantMap& settings, Each each) {
    const bool hasHeader = option(settings, CSVHasHeaderKey) && !rows.isEmpty();
    for (qsizetype i = hasHeader ? 1 : 0; i < rows.size(); ++i)
        if (!isBlankRow(rows[i]) && !(hasHeader && sameCells(rows[i], rows[0])))
            each(rows[i]);
}

// How this file writes its amounts, from every amount it holds. An unreadable column is refused with
// the reason, as an unreadable amount is.
AmountParser::Convention amountConvention(const CSVRows& rows, const QVariantMap& settings,
                                          int currencyDecimals) {
    const QVariantMap columns = mapping(settings);
    QList<QVariant> amountColumns;
    if (option(settings, CSVSeparateDepositWithdrawalKey))
        amountColumns = {columns.value(CSVWithdrawal), columns.value(CSVDepositKey)};
    else
        amountColumns = {columns.value(CSVAmountKey)};
    QStringList texts;
    eachLineRow(rows, settings, [&](const QStringList& row) {
        for (const QVariant& column : amountColumns) {
            const qlonglong index = column.isValid() ? column.toLongLong() : 0;
            if (index >= 0 && index < row.size())
                texts.append(row[qsizetype(index)]);
        }
    });
    try {
        return AmountParser::readingForColumn(texts, currencyDecimals);
    } catch (const DLParseException& exception) {
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat,
                                  {{QStringLiteral("why"), exception.reason().value_or(QString())}});
    }
}

} // namespace

QString CSVReader::stringValueAtColumn(const QVariant& column, const QStringList& row) {
    const qlonglong index = column.isValid() ? column.toLongLong() : 0;
    if (index < 0 || index >= row.size())
        throw DLCSVParseException(DLCSVParseExceptionUnknownReason);
    return row[qsizetype(index)];
}

std::optional<QString> CSVReader::mappedText(const QString& fieldKey, const QStringList& row,
                                             const QVariantMap& settings) {
    const QVariantMap columns = mapping(settings);
    if (!columns.contains(fieldKey))
        return std::nullopt;
    // An empty cell is an empty text, not none: a mapped column always gives its value.
    const QString text = stringValueAtColumn(columns.value(fieldKey), row);
    return text.isNull() ? QStringLiteral("") : text;
}

bool CSVReader::looksLikeAmountString(const QString& text) {
    static const ReaderPattern digits(QStringLiteral("\\d+"));
    static const ReaderPattern lettersOrSlash(QStringLiteral("[a-zA-Z/]"));
    return digits.contains(text) && !lettersOrSlash.contains(text);
}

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
    if (option(settings, CSVSeparateDepositWithdrawalKey)) {
        const QString withdrawal = stringValueAtColumn(columns.value(CSVWithdrawal), row);
        // A withdrawal column holding a zero ("0.00", "0,00") leaves the amount to the deposit column.
        bool withdrawn = false;
        if (!withdrawal.trimmed().isEmpty()) {
            std::optional<Decimal> value = Decimal::fromString(withdrawal.trimmed());
            if (!value) {
                try {
                    value = AmountParser::readAmount(withdrawal, convention);
                } catch (const DLParseException&) {
                }
            }
            withdrawn = !value || !value->isZero();
        }
        amountText = withdrawn ? QLatin1Char('-') + withdrawal
                               : stringValueAtColumn(columns.value(CSVDepositKey), row);
    } else {
        amountText = stringValueAtColumn(columns.value(CSVAmountKey), row);
        if (option(settings, CSVSeparateAmountSignKey))
            amountText = stringValueAtColumn(columns.value(CSVAmountSignKey), row) + amountText;
    }
    const QVariantMap offending{{QStringLiteral("string"), ImportException::excerpt(amountText)}};
    if (!looksLikeAmountString(amountText))
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat, offending);
    try {
        return AmountParser::readAmount(amountText, convention);
    } catch (const DLParseException&) {
        throw DLCSVParseException(DLCSVParseExceptionInvalidAmountFormat, offending);
    }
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
    const std::optional<Decimal> number = Decimal::fromString(text->trimmed());
    if (!number || number->fractionDigits() != 0)
        return std::nullopt;
    return number->toInt64();
}

ActivityDictionary CSVReader::readRows(const CSVRows& rows, const QVariantMap& settings,
                                       int currencyDecimals) {
    const AmountParser::Convention convention = amountConvention(rows, settings, currencyDecimals);
    ActivityDictionary result;
    result.format = QStringLiteral("csv");
    ActivityAccount account;
    QList<ActivityLine>& lines = account.lines();
    eachLineRow(rows, settings, [&](const QStringList& row) {
        ActivityLine line;
        line.dateString = dateStringFromRow(row, settings);
        line.amount = amountFromRow(row, settings, convention);
        line.name = payeeStringFromRow(row, settings);
        lines.append(std::move(line));
    });
    result.accounts.append(std::move(account));
    return result;
}

AccountDictionary CSVReader::accountDictionaryFromRows(const CSVRows& rows, const QVariantMap& settings,
                                                       int currencyDecimals) {
    const AmountParser::Convention convention = amountConvention(rows, settings, currencyDecimals);
    AccountDictionary account;
    eachLineRow(rows, settings, [&](const QStringList& row) {
        AccountLine line;
        line.dateString = dateStringFromRow(row, settings);
        line.amount = amountFromRow(row, settings, convention);
        line.payee = payeeStringFromRow(row, settings);
        line.memo = memoFromRow(row, settings);
        line.checkNumber = checkNumberFromRow(row, settings);
        line.isPending = false;
        line.splits.append(
            SplitRecord{categoryFromRow(row, settings).value_or(QString()), std::nullopt, std::nullopt});
        account.transactions.append(std::move(line));
    });
    return account;
}
