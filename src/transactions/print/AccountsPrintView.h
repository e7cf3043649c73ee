#pragma once

#include "platform/foundation/Decimal.h"
#include "print/PrintDocument.h"
#include "print/PrintTableRow.h"

#include <QList>
#include <QString>

class ObjectContext;

// The accounts summary: the column titles, one row per account in sidebar order (closed accounts after
// the open ones) with its balance in the home currency and its own currency code, then the "Total:" row
// of every account in the home currency; spread over as many pages as needed, each numbered
// "Page %ld of %ld". Balances are exact decimals rounded to the cent and written by the home currency's
// print formatter (negatives in parentheses).
class AccountsPrintView {
public:
    static constexpr qreal kRowHeight = 20;
    static inline const QString kTitle = QStringLiteral("Accounts Summary");

    enum class Style { Account, Group };
    // "thick", "thin" or "none"; any other keeps a hairline in the thin grey.
    struct RowContent {
        QString name;
        Decimal ledger;
        QString currency; // empty for the total
        Style style = Style::Account;
        QString line = QStringLiteral("thin");
    };

    static QList<RowContent> setupRowsToPrint(ObjectContext& context);
    static PrintTableRow headerRow();
    static PrintTableRow rowWithContent(const RowContent& content);
    static PrintDocument document(ObjectContext& context);
};
