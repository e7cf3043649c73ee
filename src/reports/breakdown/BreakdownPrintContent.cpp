/*
 * Gathers both sides of a breakdown with their totals for printing.
 */
#include "reports/breakdown/BreakdownPrintContent.h"

Decimal BreakdownPrintContent::sum(const BreakdownTable& side) {
    Decimal total;
    for (const Decimal& amount : side)
        total += amount;
    return total;
}

BreakdownPrintContent BreakdownPrintContent::from(const CategoryBreakdown& breakdown, const QString& title) {
    BreakdownPrintContent content;
    content.expense = breakdown.expense;
    content.income = breakdown.income;
    content.expenseTotal = sum(breakdown.expense);
    content.incomeTotal = sum(breakdown.income);
    // Expense amounts are negative, so adding gives the net: 500 income and -520 expense make -20.
    content.net = content.incomeTotal + content.expenseTotal;
    content.title = title;
    return content;
}
