#pragma once

#include <QString>

namespace bench {

// Writes a store of the generator's (`transactions` transactions over ten years) into `folder` with the
// make_large_database tool beside the benchmark, in a process of its own, so that the benchmark's memory
// holds nothing of the writing. The store's path, or empty when the tool failed.
QString storeFromGenerator(const QString& folder, int transactions);

} // namespace bench
