#pragma once

#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QColor>
#include <QString>

#include <optional>

// One slice of the donut: its exact amount, colour and the name the tooltip shows. `object` is the key a
// click hands back: a category's or group's identifier, the null identifier for "Uncategorized", or none
// for the "Other" slice.
struct PieSlice {
    Decimal value;
    QColor color;
    QString description;
    std::optional<ObjectID> object;
};
