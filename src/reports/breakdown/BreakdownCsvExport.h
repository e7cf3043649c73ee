#pragma once

#include "model/CategoryBreakdown.h"
#include "reports/breakdown/BreakdownTransactionsExport.h"

#include <QString>

class ObjectContext;
class QWidget;

// The two CSV files of the breakdown report, as text (UTF-8, lines ended by a line feed):
// "Category,Amount" for one side of the period by category, largest amount first, and
// "Date,Payee,Note,Amount, Currency" for the open pane's transactions, one line per split of the shown
// category. Amounts are exact decimal text after a "$". Texts from the user are quoted as CSV requires,
// and a text that a spreadsheet would take for a formula (one beginning with "=", "+", "-", "@", a tab or a
// carriage return) gets a leading apostrophe inside its quotes.
class BreakdownCsvExport {
public:
    static inline const QString kCategoryHeader = QStringLiteral("Category,Amount");
    static inline const QString kTransactionsHeader = QStringLiteral("Date,Payee,Note,Amount, Currency");

    // Empty text stays empty unless `alwaysQuote`; any other text goes between double quotes with every
    // double quote doubled.
    static QString csvEscapedString(const QString& text, bool alwaysQuote = false);
    static QString categoryCsv(const BreakdownTable& side, bool isIncome, ObjectContext& context);
    static QString transactionsCsv(const BreakdownTransactionsExport& record);

    // "March, 2024 Expense Breakdown" / "2024 Income Breakdown".
    static QString suggestedCategoryFileName(const QString& periodTitle, bool showingExpense);
    // The category's name; "Uncategorized" for the pane of money without category.
    static QString suggestedTransactionsFileName(const BreakdownTransactionsExport& record);

    // Writes through a temporary file renamed over the target, so a failed write keeps the old file.
    static bool writeFile(const QString& path, const QString& text, QString* error);
    // Asks for a path in the save panel (sheet on `parent`) and writes; a failure is shown in an alert.
    // False when cancelled or failed.
    static bool saveWithPanel(const QString& text, const QString& suggestedName, QWidget* parent);
};
