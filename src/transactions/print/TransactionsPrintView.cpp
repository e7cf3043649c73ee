/*
 * Lays out the printout's texts as table rows and gathers them into a print document. The column
 * titles and the lines take their columns from the same function, which keeps them aligned; the
 * content's balance setting must reach both.
 */
#include "transactions/print/TransactionsPrintView.h"

#include "model/helpers/TextHelper.h"

// Each column is a start, a width and an alignment, as fractions. A start is the previous start
// plus its width (0.14 + 0.28 = 0.42) and the widths add up to 1. The balance's 0.16 is taken from
// payee (0.06), category (0.06) and amount (0.04).
QList<PrintColumn> TransactionsPrintView::columns(bool hasBalance) {
    if (hasBalance)
        return {{0.00, 0.14, Qt::AlignLeft},
                {0.14, 0.28, Qt::AlignLeft},
                {0.42, 0.26, Qt::AlignLeft},
                {0.68, 0.16, Qt::AlignRight},
                {0.84, 0.16, Qt::AlignRight}};
    return {{0.00, 0.14, Qt::AlignLeft},
            {0.14, 0.34, Qt::AlignLeft},
            {0.48, 0.32, Qt::AlignLeft},
            {0.80, 0.20, Qt::AlignRight}};
}

PrintTableRow TransactionsPrintView::headerRow(bool hasBalance) {
    PrintTableRow header;
    header.texts = {QStringLiteral("Date"), QStringLiteral("Payee"), QStringLiteral("Category"),
                    QStringLiteral("Amount")};
    if (hasBalance)
        header.texts.append(QStringLiteral("Balance"));
    header.columns = columns(hasBalance);
    header.bold = true;
    header.lineWidth = 2;
    header.lineColor = Qt::black;
    return header;
}

// The texts must match the columns in number and order: four, or five with the balance.
PrintTableRow TransactionsPrintView::row(const TransactionsPrintContent::Line& line, bool hasBalance) {
    PrintTableRow row;
    row.texts = {line.date, line.payee, line.categories, line.amount};
    if (hasBalance)
        row.texts.append(line.balance);
    row.columns = columns(hasBalance);
    row.lineWidth = 1;
    row.lineColor = Qt::darkGray;
    return row;
}

QString TransactionsPrintView::subtitle(qsizetype count) {
    return TextHelper::pluralize(QStringLiteral("transaction"), count);
}

PrintDocument TransactionsPrintView::document(const TransactionsPrintContent& content) {
    QList<PrintRow> rows;
    rows.reserve(content.lines.size());
    for (const TransactionsPrintContent::Line& line : content.lines)
        rows.append(row(line, content.hasBalance).toPrintRow(kRowHeight));
    // The count is taken from the content because the rows are moved away in this same call.
    PrintDocument document(std::move(rows), content.title, subtitle(content.lines.size()));
    document.setColumnHeader(headerRow(content.hasBalance).toPrintRow(kHeaderHeight));
    return document;
}
