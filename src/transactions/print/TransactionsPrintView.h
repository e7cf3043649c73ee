#pragma once

#include "print/PrintColumn.h"
#include "print/PrintDocument.h"
#include "print/PrintTableRow.h"
#include "transactions/print/TransactionsPrintContent.h"

#include <QList>

// The pages of a transactions printout: the title and the number of transactions ("3 transactions", the
// whole printout's, on every page) at the top, the column titles, one row per line of the content (date,
// payee, categories, amount, and the running balance when the content has it), and "Page %ld of %ld" at
// the foot. Every row has one height, well under any page's rows area; a page that cannot hold even one
// (a tiny paper) still takes one row, clipped, so printing always ends.
class TransactionsPrintView {
public:
    static constexpr qreal kRowHeight = 18;
    static constexpr qreal kHeaderHeight = 22;

    static QList<PrintColumn> columns(bool hasBalance);
    static PrintTableRow headerRow(bool hasBalance);
    static PrintTableRow row(const TransactionsPrintContent::Line& line, bool hasBalance);
    // "1 transaction", "3 transactions".
    static QString subtitle(qsizetype count);
    static PrintDocument document(const TransactionsPrintContent& content);
};
