#pragma once

#include "platform/data/DataModel.h"

// The data model of the application: the thirteen entities, their relationships and delete rules.
namespace ModelSchema {
const DataModel& dataModel();
} // namespace ModelSchema
