#pragma once

#include "model/CategoryBreakdown.h"

#include <QString>

// What the printout and the category export read: both sides of one breakdown of the shown period (by
// group or by category), their exact totals, the net result and the period's title.
struct BreakdownPrintContent {
    BreakdownTable expense;
    BreakdownTable income;
    Decimal expenseTotal; // zero or less
    Decimal incomeTotal;  // zero or more
    Decimal net;          // incomeTotal + expenseTotal, exact
    QString title;        // "March, 2024" or "2024"

    static Decimal sum(const BreakdownTable& side);
    static BreakdownPrintContent from(const CategoryBreakdown& breakdown, const QString& title);
};
