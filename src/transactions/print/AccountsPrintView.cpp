/*
 * Turns the accounts of a context into the pages of a printed table. setupRowsToPrint() gathers
 * plain content with unrounded balances, rowWithContent() gives each entry its texts, font and
 * line, and document() puts the header row in front and wraps the result up. All of it is static
 * and keeps nothing between calls, so each document reads the accounts afresh.
 */
#include "transactions/print/AccountsPrintView.h"

#include "model/Account.h"
#include "model/General.h"

namespace {
// Near black for the thick lines, mid grey for the thin ones.
const QColor kLineColor = QColor::fromHsvF(0, 0, 0.2, 1.0);
const QColor kThinLineColor = QColor::fromHsvF(0, 0, 0.5, 1.0);

// Each entry holds a start, a width and an alignment, as fractions of the row: 0.00 + 0.55 = 0.55,
// 0.55 + 0.15 = 0.70, 0.70 + 0.30 = 1.00. Header and content rows share it, which keeps the titles
// over their values.
QList<PrintColumn> summaryColumns() {
    return {{0.00, 0.55, Qt::AlignLeft}, {0.55, 0.15, Qt::AlignLeft}, {0.70, 0.30, Qt::AlignRight}};
}
} // namespace

QList<AccountsPrintView::RowContent> AccountsPrintView::setupRowsToPrint(ObjectContext& context) {
    QList<RowContent> rows;
    for (const Account* account : Account::sortedAccountsInContext(context))
        rows.append({account->name(), account->balanceInHomeCurrency(), account->currencyCode(),
                     Style::Account,
                     account->isLastNode() ? QStringLiteral("thick") : QStringLiteral("thin")});
    // The total is asked of Account, not added up from the rows above.
    rows.append({QStringLiteral("Total:"), Account::overallBalanceInContext(context), QString(), Style::Group,
                 QStringLiteral("none")});
    return rows;
}

PrintTableRow AccountsPrintView::headerRow() {
    PrintTableRow header;
    header.texts = {QStringLiteral("Account"), QStringLiteral("Currency"), QStringLiteral("Balance")};
    header.columns = summaryColumns();
    header.bold = true;
    header.lineWidth = 3;
    header.lineColor = kLineColor;
    return header;
}

PrintTableRow AccountsPrintView::rowWithContent(const RowContent& content) {
    PrintTableRow row;
    // The texts follow the order of the titles in headerRow(): name, currency, balance. Rounding
    // happens only here.
    row.texts = {
        content.name, content.currency,
        General::printFormatterForHomeCurrency().stringFromNumber(content.ledger.roundToNearestCent_dl())};
    row.columns = summaryColumns();
    row.bold = content.style == Style::Group;
    row.fontSize = content.style == Style::Group ? 10 : 9;
    if (content.line == QLatin1String("thick")) {
        row.lineWidth = 3;
        row.lineColor = kLineColor;
    } else if (content.line == QLatin1String("none")) {
        row.lineWidth = 0;
        row.lineColor = kThinLineColor;
    } else {
        row.lineWidth = 0.5;
        row.lineColor = kThinLineColor;
    }
    return row;
}

PrintDocument AccountsPrintView::document(ObjectContext& context) {
    QList<PrintRow> rows{headerRow().toPrintRow(kRowHeight)};
    for (const RowContent& content : setupRowsToPrint(context))
        rows.append(rowWithContent(content).toPrintRow(kRowHeight));
    return PrintDocument(std::move(rows), kTitle, QString());
}
