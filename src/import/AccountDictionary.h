#pragma once

#include "import/DateParser.h"
#include "platform/foundation/Decimal.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>

// The account dictionary: the data of one account in a file written by another finance application (a QIF
// with account blocks, a QIF with transactions only, a CSV mapped for an import from another application).
// It goes to the background import. As with the activity dictionary, members carry the key names and an
// unset optional is an absent key.

// One part of a line. A category written in square brackets names a transfer account.
struct SplitRecord {
    std::optional<QString> category;
    std::optional<Decimal> amount; // absent in CSV split records
    std::optional<QString> memo;

    QVariantMap toVariantMap() const;
    bool operator==(const SplitRecord&) const = default;
};

struct AccountLine {
    std::optional<QString> dateString; // as written
    std::optional<QString> payee;      // as written, no white-space clean-up
    Decimal amount;
    std::optional<QString> memo;
    std::optional<int64_t> checkNumber;
    bool isPending = false;
    QList<SplitRecord> splits; // never empty

    QVariantMap toVariantMap() const;
    bool operator==(const AccountLine&) const = default;
};

struct AccountDictionary {
    std::optional<QString> name;    // N of a QIF account block
    std::optional<QString> type;    // "Bank", "Cash", "CCard", "Oth A" or "Oth L"
    std::optional<Decimal> balance; // B of a QIF account block; read by no consumer
    QList<AccountLine> transactions;
    // Beside the dictionary's keys: present when the file is an export of this
    // program, with the order it writes its dates in.
    std::optional<DateOrder> exportDateOrder;
    bool operator==(const AccountDictionary&) const = default;
};
