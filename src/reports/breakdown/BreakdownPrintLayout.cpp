/*
 * Turns a print content into printable rows in two steps. The function rows decides texts, order
 * and bar widths as plain values that can be compared, and printRows then gives each one a height
 * and a painting function. The summary line is made separately from the net amount.
 */
#include "reports/breakdown/BreakdownPrintLayout.h"

#include "model/General.h"
#include "print/PrintDocument.h"
#include "reports/breakdown/PieController.h"
#include "reports/breakdown/SplitBarGeometry.h"

#include <QPainter>

namespace {
// Appends one section to rows. The header shows the total passed in and does not add up the
// entries, so the total must belong to the same side.
void addSection(QList<BreakdownPrintLayout::Row>& rows, const QString& title, const BreakdownTable& side,
                const Decimal& total, bool isIncome, ObjectContext& context) {
    using Row = BreakdownPrintLayout::Row;
    const CurrencyFormatter formatter = General::formatterForHomeCurrency();
    rows.append({Row::Kind::Header, title, formatter.stringFromNumber(total.absolute_dl()), true, 0});
    const QList<BreakdownEntry> entries = PieController::sortedBreakdown(side, isIncome, context);
    if (entries.isEmpty()) {
        rows.append({Row::Kind::Empty, BreakdownPrintLayout::kNoTransactions, QString(), false, 0});
        return;
    }
    // The entries come largest first, so the first one sets the scale. With amounts of 400 and
    // 100, the bars are 160 and 40 wide.
    const Decimal maximum = entries.first().amount.absolute_dl();
    for (const BreakdownEntry& entry : entries) {
        const Decimal amount = entry.amount.absolute_dl();
        rows.append({Row::Kind::Entry, entry.name, formatter.stringFromNumber(amount), entry.isGroup,
                     SplitBarGeometry::proportionalWidth(amount, maximum, BreakdownPrintLayout::kBarWidth)});
    }
}
} // namespace

QList<BreakdownPrintLayout::Row> BreakdownPrintLayout::rows(const BreakdownPrintContent& content,
                                                            ObjectContext& context) {
    QList<Row> result;
    addSection(result, QStringLiteral("INCOME"), content.income, content.incomeTotal, true, context);
    result.append({Row::Kind::Spacer, QString(), QString(), false, 0});
    addSection(result, QStringLiteral("EXPENSE"), content.expense, content.expenseTotal, false, context);
    return result;
}

QString BreakdownPrintLayout::summary(const Decimal& net) {
    const CurrencyFormatter formatter = General::formatterForHomeCurrency();
    // A net of exactly zero is not negative and so reads as Net Income.
    if (net.isNegative())
        return QStringLiteral("\u2B07 Net Expense: %1").arg(formatter.stringFromNumber(net.absolute_dl()));
    return QStringLiteral("\u2B06 Net Income: %1").arg(formatter.stringFromNumber(net));
}

QList<PrintRow> BreakdownPrintLayout::printRows(const QList<Row>& rows) {
    QList<PrintRow> result;
    for (const Row& row : rows) {
        PrintRow printRow;
        printRow.isSpacer = row.kind == Row::Kind::Spacer;
        printRow.height = row.kind == Row::Kind::Header   ? kHeaderRowHeight
                          : row.kind == Row::Kind::Spacer ? kSpacerHeight
                                                          : kRowHeight;
        // A spacer gets no painting function and only takes up its height.
        if (!printRow.isSpacer) {
            // The row is captured by value because painting happens later, when the list passed in
            // may be gone; BreakdownPrintSheet::document passes a temporary one. Font and pen are
            // set afresh here, so no row depends on the one painted before it.
            printRow.paint = [row](QPainter& painter, const QRectF& box) {
                painter.setFont(
                    PrintDocument::font(painter, row.kind == Row::Kind::Header ? 11 : 10, row.bold));
                painter.setPen(row.kind == Row::Kind::Empty ? Qt::darkGray : Qt::black);
                const QRectF text = box.adjusted(0, 0, 0, -3);
                painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.name);
                painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, row.amount);
                if (row.kind == Row::Kind::Entry && row.barWidth > 0) {
                    // All bars share this left edge and grow to the right, leaving the last 100
                    // units of the row for the amount. In a box 500 wide they start at 240, and a
                    // bar of 40 ends at 280.
                    const qreal barLeft = box.right() - 100 - kBarWidth;
                    painter.fillRect(QRectF(barLeft, box.top() + 7, row.barWidth, box.height() - 14),
                                     QColor(0xB0, 0xB0, 0xB0));
                }
                // Headers get a thick black rule and entries a thin grey one; the "No
                // transactions" row has none.
                if (row.kind != Row::Kind::Empty) {
                    painter.setPen(QPen(row.kind == Row::Kind::Header ? Qt::black : Qt::gray,
                                        row.kind == Row::Kind::Header ? 2 : 1));
                    painter.drawLine(QPointF(box.left(), box.bottom() - 1),
                                     QPointF(box.right(), box.bottom() - 1));
                }
            };
        }
        result.append(printRow);
    }
    return result;
}
