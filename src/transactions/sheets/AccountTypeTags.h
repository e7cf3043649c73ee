#pragma once

#include <QString>
#include <QStringList>

// The account types in the order of the type pop-ups of the account sheets, each item's tag its place:
// 0 "checking", 1 "savings", 2 "credit_card", 3 "cash", 4 "other". Any other tag reads as "other", and an
// unknown type key shows as "other".
class AccountTypeTags {
public:
    static const QStringList& typeKeys();
    static QString typeForTag(int tag);
    static int tagForType(const QString& type);
    // A credit card's balance is owed: its starting balance is typed with the minus sign already there.
    static bool startBalanceAssumesSign(const QString& type);
};
