/*
 * Drives an asynchronous sync engine as if it were synchronous, and turns stores into text that
 * tests can compare. Each named operation goes through run(), which spins an event loop until the
 * engine's completion arrives and then returns its error. Meanwhile the engine reports to this
 * object as its delegate, and the callbacks pile up in public lists for the test to inspect.
 * startEngine() has to come before any of the named operations, since they use the engine
 * unchecked.
 */
#include "support/SyncComputer.h"

#include "platform/sync/SyncError.h"
#include "platform/sync/SyncState.h"
#include "platform/sync/SyncStoreConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace test {

QString describe(const std::optional<Error>& error) {
    return error ? QStringLiteral("%1 %2: %3")
                       .arg(error->domain)
                       .arg(error->code)
                       .arg(error->localizedDescription)
                 : QStringLiteral("no error");
}

QString canonicalDump(SyncStoreConnection& store) {
    QStringList lines;
    store.forEachObject([&](const QString& entity, const QString& cloudId, const QJsonObject& values) {
        lines.append(entity + u' ' + cloudId + u' ' +
                     QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)));
    });
    // Sorting takes the store's own iteration order out of the result, so two dumps can be
    // compared as plain strings.
    std::sort(lines.begin(), lines.end());
    return lines.join(u'\n');
}

// Compares by set membership, so neither order nor how often a line repeats counts; equal dumps
// give an empty list. An empty dump splits into one empty line, so against a filled one it adds an
// entry with no text after the prefix.
QStringList dumpDifferences(const QString& first, const QString& second) {
    const QStringList firstLines = first.split(u'\n'), secondLines = second.split(u'\n');
    const QSet<QString> firstSet(firstLines.begin(), firstLines.end());
    const QSet<QString> secondSet(secondLines.begin(), secondLines.end());
    QStringList differing;
    for (const QString& line : firstLines)
        if (!secondSet.contains(line))
            differing.append(QStringLiteral("only in the first:  ") + line);
    for (const QString& line : secondLines)
        if (!firstSet.contains(line))
            differing.append(QStringLiteral("only in the second: ") + line);
    return differing;
}

bool isMergeOutcomeOfARoughCourier(const std::optional<Error>& error) {
    return !error || error->code == SyncErrorCode::MergeAgain || error->code == SyncErrorCode::IncompleteFile;
}

SyncComputer::SyncComputer(QString home, QString shared)
    : home_(std::move(home)), shared_(std::move(shared)) {
    QDir().mkpath(home_);
    if (!shared_.isEmpty())
        QDir().mkpath(shared_);
}

SyncComputer::~SyncComputer() {
    engine.reset();
}

bool SyncComputer::presetDeviceId(const QString& device) {
    QDir().mkpath(stateFolder());
    SyncState state;
    state.deviceId = device;
    // save() yields an error or nothing, hence the negation: true means the state was written.
    return !state.save(stateFolder() + QStringLiteral("/MainStore.syncstate.json"));
}

SyncEngineConfiguration SyncComputer::configuration() const {
    SyncEngineConfiguration configuration;
    configuration.root = shared_;
    configuration.container = container;
    configuration.stateFolder = stateFolder();
    configuration.deviceName = QStringLiteral("test");
    return configuration;
}

void SyncComputer::startEngine(const SyncEngineConfiguration& configuration) {
    // Assignment alone would build the new engine while the old one still existed; the reset keeps
    // the two from overlapping on one state folder.
    engine.reset();
    QDir().mkpath(configuration.stateFolder);
    engine = std::make_unique<SyncEngine>(configuration, this);
}

std::optional<Error> SyncComputer::run(const std::function<void(SyncEngine::Completion)>& operation) {
    // The main thread sleeps until the engine completes: a benchmark's figures are not a spinning
    // thread's.
    bool done = false;
    std::optional<Error> outcome;
    QEventLoop loop;
    // The completion writes to locals of this call by reference, so run() must not return before
    // it has come; the time limit therefore ends the process instead of returning an error.
    operation([&](std::optional<Error> error) {
        outcome = std::move(error);
        done = true;
        loop.quit();
    });
    // The loop is the timer's context, so a timer still pending when run() returns dies with it.
    QTimer::singleShot(operationLimitMs, &loop, &QEventLoop::quit);
    // An operation may complete before it returns. The quit() then had no running loop to end, and
    // exec() would sit until the time limit.
    if (!done)
        loop.exec();
    if (!done)
        qFatal("a sync operation did not complete");
    QCoreApplication::processEvents(); // callbacks queued before the completion
    return outcome;
}

std::optional<Error> SyncComputer::attach() {
    return run([this](SyncEngine::Completion done) { engine->attach(std::move(done)); });
}
std::optional<Error> SyncComputer::detach() {
    return run([this](SyncEngine::Completion done) { engine->detach(std::move(done)); });
}
std::optional<Error> SyncComputer::merge() {
    return run([this](SyncEngine::Completion done) { engine->merge(std::move(done)); });
}
std::optional<Error> SyncComputer::processPending() {
    return run([this](SyncEngine::Completion done) { engine->processPendingChanges(std::move(done)); });
}

void SyncComputer::mergedChangesSaved(const SyncChangedObjects& changed) {
    saved.append(changed);
}

bool SyncComputer::repairMergedChanges(SyncStoreConnection&, const SyncChangedObjects&, const Error& error) {
    repairErrors.append(error);
    // False reports that nothing was repaired; the error is kept for the test to examine.
    return false;
}

void SyncComputer::detachedByForce(const Error& error) {
    forced.append(error);
}

} // namespace test
