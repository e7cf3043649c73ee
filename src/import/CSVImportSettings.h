#pragma once

#include <QString>
#include <QVariantMap>

// The keys of the CSV import settings record: the column mapping of a CSV file with its options, made by
// the column-mapping view and remembered per account. The record is a dictionary: three boolean options
// and, under CSVColumnMappingKey, a dictionary from field key to column index (0 for the first column).
namespace CSVImportSettings {
inline const QString CSVHasHeaderKey = QStringLiteral("CSVHasHeaderKey");
inline const QString CSVSeparateDepositWithdrawalKey = QStringLiteral("CSVSeparateDepositWithdrawalKey");
inline const QString CSVSeparateAmountSignKey = QStringLiteral("CSVSeparateAmountSignKey");
inline const QString CSVColumnMappingKey = QStringLiteral("CSVColumnMappingKey");
// Which side of a sign column makes an amount negative: "debit" (debit, DR, D, -; also when absent) or
// "credit" (credit, CR, C, +).
inline const QString CSVAmountSignNegativeKey = QStringLiteral("CSVAmountSignNegativeKey");
inline const QString CSVNegativeDebit = QStringLiteral("debit");
inline const QString CSVNegativeCredit = QStringLiteral("credit");

inline const QString CSVDateKey = QStringLiteral("CSVDateKey");
inline const QString CSVPayeeKey = QStringLiteral("CSVPayeeKey");
inline const QString CSVAmountKey = QStringLiteral("CSVAmountKey");
inline const QString CSVAmountSignKey = QStringLiteral("CSVAmountSignKey");
inline const QString CSVDepositKey = QStringLiteral("CSVDepositKey");
inline const QString CSVWithdrawal = QStringLiteral("CSVWithdrawal"); // written without "Key", as stored
inline const QString CSVCategoryKey = QStringLiteral("CSVCategoryKey");
inline const QString CSVMemoKey = QStringLiteral("CSVMemoKey");
inline const QString CSVCheckNumberKey = QStringLiteral("CSVCheckNumberKey");
} // namespace CSVImportSettings
