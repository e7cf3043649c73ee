#pragma once

#include "platform/data/ObjectID.h"

#include <QMetaType>

// What a row of the sidebar stands for: an account or a budget (by identifier), a chart, or one of the
// fixed rows.
struct SidebarItem {
    enum class Kind { None, AllAccounts, Account, Scheduled, Budget, Trends, Breakdown };
    Kind kind = Kind::None;
    ObjectID objectID; // of the Account or the Budget

    bool operator==(const SidebarItem& other) const = default;
};

Q_DECLARE_METATYPE(SidebarItem)
