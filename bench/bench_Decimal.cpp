// Costs of the exact decimal type on the paths every list, balance and import goes through: reading
// stored text, sums, products with rates, rounding to cents and formatting for the screen. Sums and
// products are compared with the same work on integer cents, the floor of any money type.
#include "bench/support/RatioPrinter.h"
#include "model/General.h"
#include "platform/foundation/Decimal.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace {
const std::vector<QString> amountTexts = {"-42.17", "1250", "0.05", "-1999.99", "73.4", "-0.01", "100000.00"};

std::vector<Decimal> amounts() {
    std::vector<Decimal> values;
    for (const QString& text : amountTexts)
        values.push_back(*Decimal::fromString(text));
    return values;
}

void parse(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Decimal::fromString(amountTexts[i++ % amountTexts.size()]));
    }
}
BENCHMARK(parse);

void add(benchmark::State& state) {
    const std::vector<Decimal> values = amounts();
    Decimal sum;
    size_t i = 0;
    for (auto _ : state) {
        sum += values[i++ % values.size()];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(add);

// The floor: the same amounts as integer cents.
const std::vector<int64_t> amountCents = {-4217, 125000, 5, -199999, 7340, -1, 10000000};

void addCents(benchmark::State& state) {
    const std::vector<int64_t>& values = amountCents;
    int64_t sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += values[i++ % values.size()];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(addCents);

// A rate of ten decimals as an integer, the product rounded back to cents.
void multiplyCents(benchmark::State& state) {
    const std::vector<int64_t>& values = amountCents;
    const int64_t rate = 10837465512;
    size_t i = 0;
    for (auto _ : state) {
        const int64_t product = values[i++ % values.size()] * rate; // fits: cents below 10^8
        benchmark::DoNotOptimize((product + 5000000000) / 10000000000);
    }
}
BENCHMARK(multiplyCents);

void multiply(benchmark::State& state) {
    const std::vector<Decimal> values = amounts();
    const Decimal rate = *Decimal::fromString(std::string_view("1.0837465512"));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i++ % values.size()] * rate);
    }
}
BENCHMARK(multiply);

void roundToCents(benchmark::State& state) {
    const std::vector<Decimal> values = amounts();
    const Decimal rate = *Decimal::fromString(std::string_view("1.0837465512"));
    std::vector<Decimal> converted;
    for (const Decimal& value : values)
        converted.push_back(value * rate);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(converted[i++ % converted.size()].roundToNearestCent_dl());
    }
}
BENCHMARK(roundToCents);

void canonicalText(benchmark::State& state) {
    const std::vector<Decimal> values = amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values[i++ % values.size()].toString());
    }
}
BENCHMARK(canonicalText);

void formatForScreen(benchmark::State& state) {
    const std::vector<Decimal> values = amounts();
    const CurrencyFormatter formatter = General::formatterForCurrency(QStringLiteral("USD"));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatter.stringFromNumber(values[i++ % values.size()]));
    }
}
BENCHMARK(formatForScreen);

// Callers ask once per view, not per row; this is what that one request costs.
void makeScreenFormatter(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(General::formatterForCurrency(QStringLiteral("USD")));
    }
}
BENCHMARK(makeScreenFormatter);
} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(
        argc, argv, "Exact decimals against integer cents",
        {{"sum", "add", "addCents"}, {"product with a rate", "multiply", "multiplyCents"}});
}
