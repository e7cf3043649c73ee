#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QString>

// One key of a side of the category breakdown with its signed home-currency amount, and what the screen
// shows for it. A null key stands for money without category.
struct BreakdownEntry {
    ObjectID key;
    Decimal amount;
    QString name;          // the category's or group's name, or "Uncategorized"
    QString nameWithEmoji; // what the legend shows: a category's name with its emoji
    bool isGroup = false;

    bool isUncategorized() const { return key.isNull(); }
};
