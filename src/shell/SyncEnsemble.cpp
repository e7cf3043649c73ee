/*
 * Adapts the store controller to the sync interface. State and merges are asked of the controller
 * itself, while cancelling and exporting go to the engine held by its sync driver.
 */
#include "shell/SyncEnsemble.h"

#include "store/CoreDataController.h"
#include "store/CoreDataControllerSyncDriver.h"

namespace {

class StoreSyncEnsemble : public SyncEnsemble {
public:
    explicit StoreSyncEnsemble(CoreDataController& controller) : controller_(controller) {}

    bool isOn() const override { return controller_.iCloudIsOn(); }
    bool isMerging() const override { return controller_.isSyncing(); }
    void merge(Completion completion) override { controller_.syncWithCompletion(completion); }
    void cancelMerge(Completion completion) override {
        // With no engine there is nothing to cancel; the completion still runs, at once and
        // without error, so a caller waiting for it can go on.
        if (SyncEngine* engine = this->engine())
            engine->cancelMerge(std::move(completion));
        else if (completion)
            completion(std::nullopt);
    }
    void processPendingChanges(Completion completion) override {
        if (SyncEngine* engine = this->engine())
            engine->processPendingChanges(std::move(completion));
        else if (completion)
            completion(std::nullopt);
    }

private:
    // Looked up at each call instead of being kept, so a driver or engine that is absent or
    // replaced is noticed; null when either is missing.
    SyncEngine* engine() const {
        CoreDataController::SyncDriver* driver = controller_.syncDriver();
        return driver ? driver->engine.get() : nullptr;
    }
    // Not owned: the controller must outlive this object.
    CoreDataController& controller_;
};

} // namespace

std::unique_ptr<SyncEnsemble> SyncEnsemble::forStore(CoreDataController& controller) {
    return std::make_unique<StoreSyncEnsemble>(controller);
}
