// The developers' fake data on an empty database: five accounts and three transactions a day over ten
// years (about 11,000), made and saved through the object graph as the debug menu does. The figure is a
// time a developer waits with the window blocked; its goal is under two seconds.
#include "bench/support/RatioPrinter.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Date.h"
#include "shell/developer/FakeDataGenerator.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>

namespace {

void generateTenYears(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(folder.filePath("fake.ducatelsql"), ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> context = store ? store->newContext() : nullptr;
        if (!context)
            std::abort();
        for (int index = 0; index < 8; ++index)
            CategoryDL::insertInContext(*context)->setName(QStringLiteral("Category %1").arg(index));
        if (!context->save())
            std::abort();
        state.ResumeTiming();
        FakeDataGenerator(*context, 1).generateFakeDataForMonths(120, Date::dateWithYear_DL(2026, 1, 1));
        if (!context->save())
            std::abort();
    }
}
BENCHMARK(generateTenYears)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, "Fake data of the debug menu",
        {{"ten years of fake data, saved", "generateTenYears/iterations:3", "", 0, 2.0}});
}
