#pragma once

#include "import/ActivityText.h"
#include "import/DateParser.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// The activity dictionary: what a reader makes of a bank's activity file (OFX or QFX, a bank's QIF, a CSV
// mapped for a bank import), for one account of the user. It goes to the clean-up and the merge engine.
// Members carry the names of the dictionary keys; an unset optional is an absent key (no placeholder
// stands in its place), and every consumer tests for absence. A line's toVariantMap() gives the same
// record as a dictionary with exactly those keys.

// One bank line. The readers fill what the file holds; the clean-up then adds "date" and may change
// "name", "fitID" and "checkNumber". The texts are ActivityText: a large file's lines hold about what
// the file spends on them, and share the values they repeat.
struct ActivityLine {
    ActivityText DTPOSTED;   // OFX: the posting date-time as written
    ActivityText dateString; // QIF, CSV: the date as written; its order is settled later
    Decimal amount;          // signed, negative for money out
    ActivityText name;
    ActivityText memo;
    std::optional<int64_t> checkNumber;
    ActivityText fitID;
    ActivityText referenceNumber;
    ActivityText transactionType;
    std::optional<bool> isPending; // a bank QIF's cleared status; read by no consumer
    std::optional<Date> date;      // written by the clean-up: the calendar day of the line

    QVariantMap toVariantMap() const;
    bool operator==(const ActivityLine&) const = default;
};

// One statement of an OFX file, or the one account of a QIF or CSV file (then only "transactions").
struct ActivityAccount {
    // OFX: present only when the statement has a BANKTRANLIST; a missing list counts as empty.
    std::optional<QList<ActivityLine>> transactions;
    std::optional<QString> aggregateType; // "OFXBankAggregateType" or "OFXCreditCardAggregateType"
    std::optional<QString> ACCTID;
    std::optional<QString> ACCTTYPE;
    std::optional<QString> BANKID;
    std::optional<QString> currency;
    std::optional<Decimal> ledgerBalance;
    std::optional<Date> ledgerBalanceDate;
    std::optional<Date> startDate;
    std::optional<Date> endDate;
    std::optional<Decimal> availableBalance;
    std::optional<Date> availableBalanceDate;

    QList<ActivityLine>& lines(); // the transaction list, made empty when absent
    bool operator==(const ActivityAccount&) const = default;
};

inline const QString OFXBankAggregateType = QStringLiteral("OFXBankAggregateType");
inline const QString OFXCreditCardAggregateType = QStringLiteral("OFXCreditCardAggregateType");

struct ActivityDictionary {
    QString format; // "ofx", "qif" or "csv"
    QList<ActivityAccount> accounts;
    std::optional<QString> LANGUAGE;
    std::optional<QString> FI_ORG;
    std::optional<QString> FI_FID;
    // What the reader noticed about the file, beside the dictionary's keys:
    // present when the file is an export of this program, with the order it writes its dates in. Its
    // titles are the person's own, taken as written.
    std::optional<DateOrder> exportDateOrder;
    // The opening balance that such an export begins with, taken out of its lines: it is the start balance
    // of the account it was written from, which an empty account takes and any other keeps its own.
    std::optional<Decimal> exportStartBalance;
    std::optional<QString> exportStartBalanceDate; // as written
    // The lines whose categories or splits the file holds and a bank import does not read.
    qsizetype linesWithCategoriesNotRead = 0;
    bool operator==(const ActivityDictionary&) const = default;
};
