#pragma once

#include "platform/data/Predicate.h"
#include "platform/data/SortDescriptor.h"

#include <QList>
#include <QString>

#include <optional>

// Which records of one entity to fetch or count, and in what order.
struct FetchRequest {
    QString entityName;
    std::optional<Predicate> predicate;
    QList<SortDescriptor> sortDescriptors;
    int fetchLimit = 0; // 0: no limit
    int fetchOffset = 0;
    // Records in whatever order the store finds them, for a caller that orders them itself or needs none
    // (whether any record is there): no sort by the store, which on many rows costs more than reading them.
    // Without sort descriptors only; a limit then keeps any of the records.
    bool inAnyOrder = false;

    static FetchRequest forEntity(QString entityName, std::optional<Predicate> predicate = std::nullopt) {
        FetchRequest request;
        request.entityName = std::move(entityName);
        request.predicate = std::move(predicate);
        return request;
    }
};
