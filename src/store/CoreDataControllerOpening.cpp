#include "store/CoreDataController.h"

#include "store/SingleCopyGuard.h"

CoreDataController::CoreDataController() = default;
CoreDataController::~CoreDataController() = default;

std::optional<Error> CoreDataController::saveMainContextForArchive() {
    return std::nullopt;
}
