#pragma once

#include "print/PrintRow.h"
#include "reports/breakdown/BreakdownPrintContent.h"

#include <QList>
#include <QString>

class ObjectContext;

// The breakdown's printout as rows: the income section, a gap, then the expense section; each section
// opens with its header ("INCOME" or "EXPENSE" and the absolute total) and lists its entries largest
// first with a grey bar in proportion to the section's largest amount (empty bars when that is zero), or
// one "No transactions" row when it has none. Amounts are exact decimals in the home currency.
class BreakdownPrintLayout {
public:
    static constexpr qreal kHeaderRowHeight = 28;
    static constexpr qreal kRowHeight = 22;
    static constexpr qreal kSpacerHeight = 24;
    static constexpr int kBarWidth = 160;
    static inline const QString kNoTransactions = QStringLiteral("No transactions");

    struct Row {
        enum class Kind { Header, Entry, Empty, Spacer };
        Kind kind = Kind::Entry;
        QString name;
        QString amount;
        bool bold = false;
        int barWidth = 0;
        bool operator==(const Row& other) const = default;
    };

    static QList<Row> rows(const BreakdownPrintContent& content, ObjectContext& context);
    // "⬇ Net Expense: $20.00" when the net is below zero, else "⬆ Net Income: $500.00".
    static QString summary(const Decimal& net);
    static QList<PrintRow> printRows(const QList<Row>& rows);
};
