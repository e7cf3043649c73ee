#include "store/CoreDataController.h"

#include "store/SingleCopyGuard.h"

// Opening the store needs the object graph; until it is built only the file-level operations exist.
CoreDataController::CoreDataController() = default;
CoreDataController::~CoreDataController() = default;

std::optional<Error> CoreDataController::saveMainContextForArchive() {
    return std::nullopt;
}

namespace {
QString ubiquityContainerPath;
}

void CoreDataController::setUbiquityContainerPath(const QString& path) {
    ubiquityContainerPath = path;
}
