#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QVariant>

// One group of an exact grouped sum: the values of the grouping key paths (attribute values as the
// record holds them; a relationship as QVariant::fromValue<ManagedObject*>, invalid when empty),
// the exact sum of the group and the number of records in it.
struct GroupedSum {
    QVariantList keys;
    Decimal sum;
    qint64 count = 0;
};
