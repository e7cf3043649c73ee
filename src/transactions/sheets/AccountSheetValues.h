#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>

// What the account sheets show and read: an account's name as typed, its type key, its currency's code,
// its starting balance and whether it is active.
struct AccountSheetValues {
    QString name;
    QString type;
    QString currencyCode;
    Decimal startBalance;
    bool isActive = true;
};
