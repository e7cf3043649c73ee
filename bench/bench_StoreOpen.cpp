// Opening the store as the start does, before the window is built: the single-copy guard, the version
// gate, the store's own checks, the window's connection, the take-back of an unfinished import and the
// removal of abandoned files (CoreDataController::loadPersistentStores), on a store of 100,000
// transactions, each open on a store closed cleanly by the one before. Against the plainest open of the
// same file: one SQLite connection that reads the schema.
//
// The generator writes the store first (make_large_database, in a process of its own).
#include "bench/support/GeneratedStore.h"
#include "bench/support/RatioPrinter.h"
#include "platform/foundation/UserDefaults.h"
#include "store/CoreDataController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The application's folder with the store at its place; made once.
const QString& storePath() {
    static const QString path = [] {
        const QString application = folder().filePath(QStringLiteral("app"));
        CoreDataController::setApplicationSupportFolderPathForTesting(application);
        UserDefaults::useFileForTesting(folder().filePath(QStringLiteral("defaults.ini")));
        CoreDataController::setHooks({[](const CoreDataController::Alert&) {}, [](int) {}, [] {}});
        CoreDataController::createDatabaseFolderIfNeeded();
        const QString store = CoreDataController::storeURL();
        const QString source = bench::storeFromGenerator(folder().path(), 100000);
        if (source.isEmpty() || !QFile::copy(source, store))
            return QString();
        QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A first open brings the metadata file and the store up to date, as an earlier start did.
        CoreDataController first;
        if (first.loadPersistentStores() != CoreDataController::LoadOutcome::Loaded)
            return QString();
        return store;
    }();
    return path;
}

void BM_OpenLikeTheStart(benchmark::State& state) {
    if (storePath().isEmpty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    for (auto _ : state) {
        CoreDataController controller;
        {
            bench::Stopwatch timed("open");
            if (controller.loadPersistentStores() != CoreDataController::LoadOutcome::Loaded) {
                state.SkipWithError("the store did not open");
                return;
            }
        }
    }
}
BENCHMARK(BM_OpenLikeTheStart)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_OneConnectionReadsTheSchema(benchmark::State& state) {
    if (storePath().isEmpty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    const QByteArray path = QFile::encodeName(storePath());
    for (auto _ : state) {
        bench::Stopwatch timed("floor");
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_OneConnectionReadsTheSchema)->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv, "Opening the store at the start against one connection's open",
                                {{"open the store as the start does", "open", "floor", 0, 0}});
}
