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

    static FetchRequest forEntity(QString entityName, std::optional<Predicate> predicate = std::nullopt) {
        FetchRequest request;
        request.entityName = std::move(entityName);
        request.predicate = std::move(predicate);
        return request;
    }
};
