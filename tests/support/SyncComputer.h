#pragma once

#include "platform/foundation/Error.h"
#include "platform/sync/SyncEngine.h"
#include "platform/sync/SyncEngineConfiguration.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class SyncStoreConnection;

namespace test {

// Fixed identities, so that runs repeat: A's is the lowest, so A is the one that compacts.
inline const QString syncDeviceA = QStringLiteral("0A000000-0000-4000-8000-000000000000");
inline const QString syncDeviceB = QStringLiteral("0B000000-0000-4000-8000-000000000000");
inline const QString syncDeviceC = QStringLiteral("0C000000-0000-4000-8000-000000000000");
inline const QString syncDeviceD = QStringLiteral("0D000000-0000-4000-8000-000000000000");

// "no error", or the error's domain, code and text: what a sync test compares.
QString describe(const std::optional<Error>& error);
// Every record of the store with all its values in the lossless form, one line each in a fixed order:
// two stores with equal dumps hold equal data.
QString canonicalDump(SyncStoreConnection& store);
// The lines of two canonical dumps that the other lacks, each whole ("only in the first: ..."), so that a
// failure shows what diverged.
QStringList dumpDifferences(const QString& first, const QString& second);
// What a merge may answer while the courier misbehaves: done, merge again, or a file that stays
// incomplete (the courier cut it in half for good).
bool isMergeOutcomeOfARoughCourier(const std::optional<Error>& error);

// One computer of a sync test or benchmark: its own application folder with the engine's state, a
// replica of the shared folder, the engine, and the driver's side of the engine's callbacks, recorded.
// A test derives from it for the store it opens (configuration() names everything but the store).
class SyncComputer : public SyncEngineDelegate {
public:
    static inline const QString container = QStringLiteral("Tovalinder");

    // Makes both folders (`shared` empty: no shared folder is chosen).
    SyncComputer(QString home, QString shared);
    ~SyncComputer() override;

    QString home() const { return home_; }
    QString shared() const { return shared_; }
    QString stateFolder() const { return home_ + QStringLiteral("/SyncState"); }

    // The device identifier this computer will register under (the lowest active one compacts).
    [[nodiscard]] bool presetDeviceId(const QString& device);

    // The engine's folders, container and device name; the caller says how the store is opened.
    SyncEngineConfiguration configuration() const;
    // A new engine object for this computer; the old one is dismantled first.
    void startEngine(const SyncEngineConfiguration& configuration);

    // Each operation waits for its completion (at most `operationLimitMs`, else the process stops), then
    // for the callbacks queued before it.
    std::optional<Error> attach();
    std::optional<Error> detach();
    std::optional<Error> merge();
    std::optional<Error> processPending();
    // Any operation: `operation` starts it with the completion it is given.
    std::optional<Error> run(const std::function<void(SyncEngine::Completion)>& operation);

    // SyncEngineDelegate: recorded; a repair repairs nothing.
    void mergedChangesSaved(const SyncChangedObjects& changed) override;
    bool repairMergedChanges(SyncStoreConnection& reparation, const SyncChangedObjects& changed,
                             const Error& error) override;
    void detachedByForce(const Error& error) override;

    std::unique_ptr<SyncEngine> engine;
    QList<SyncChangedObjects> saved;
    QList<Error> repairErrors;
    QList<Error> forced;
    int operationLimitMs = 120000;

private:
    QString home_;
    QString shared_;
};

} // namespace test
