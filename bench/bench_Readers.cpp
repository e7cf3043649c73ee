// Reading speed of the bank-file readers on generated files of 5,000, 50,000 and 100,000 lines (50,000
// SGML OFX lines make a file of about 10 MB). For the OFX file, in the same run: libofx's ofxdump on the
// same file (skipped when ofxdump is not on PATH), and a single pass over the bytes in memory that finds
// every "<", the floor of any reader that looks at each tag.
#include "bench/support/BankFiles.h"
#include "bench/support/RatioPrinter.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {
using bench::amountText;
using bench::makeOFX;

// The directory is created on the first call and shared by all generated files. Being a static, it
// lives until the process ends, and its destructor then removes it with everything in it.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Each entry is a full QIF record closed by "^". Month and day come from the index and stay within
// 1 to 12 and 1 to 28, so every date exists: i = 13 gives D2/14/2023 and check number N113.
QByteArray makeQIF(int lines) {
    QByteArray text = "!Type:Bank\n";
    for (int i = 0; i < lines; ++i)
        text += "D" + QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) + "/2023\nT" +
                amountText(i) + "\nPCORNER STORE " + QByteArray::number(i % 500) + "\nMREF " +
                QByteArray::number(i) + "\nN" + QByteArray::number(100 + i) + "\nC*\n^\n";
    return text;
}

// The payee is quoted because it holds a comma itself, so the parser has to deal with a separator
// inside a field on every row. The payee number repeats after 500 rows.
QByteArray makeCSV(int rows) {
    QByteArray text = "Date,Payee,Amount,Memo\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(1 + i % 12) + "/" + QByteArray::number(1 + i % 28) +
                "/2023,\"Corner Store, No. " + QByteArray::number(i % 500) + "\"," + amountText(i) + ",Ref " +
                QByteArray::number(i) + "\n";
    return text;
}

// Each file is made once per size and written to the temporary folder.
const QString& file(char kind, int lines) {
    // Callers keep the returned reference while other sizes are added. That works because
    // inserting into a std::map leaves the existing elements where they are.
    static std::map<std::pair<char, int>, QString> made;
    auto found = made.find({kind, lines});
    if (found != made.end())
        return found->second;
    // 'o' makes OFX and 'q' makes QIF; any other kind falls through to CSV.
    const QByteArray bytes = kind == 'o' ? makeOFX(lines) : kind == 'q' ? makeQIF(lines) : makeCSV(lines);
    const QString path = folder().filePath(QStringLiteral("bench-%1-%2.%3")
                                               .arg(QChar(kind))
                                               .arg(lines)
                                               .arg(kind == 'o'   ? "ofx"
                                                    : kind == 'q' ? "qif"
                                                                  : "csv"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.close();
    return made.emplace(std::make_pair(kind, lines), path).first->second;
}

QByteArray contents(const QString& path) {
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

// Call this after the timing loop, when the iteration count is complete. The items are the lines
// of the file: 10 iterations over 5,000 lines report 50,000 items.
void setThroughput(benchmark::State& state, qsizetype bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_OFXReader_File(benchmark::State& state) {
    // Fetched before the loop, so generating and writing the file is not timed.
    const QString& path = file('o', int(state.range(0)));
    for (auto _ : state) {
        ActivityDictionary result = OFXReader::readFileForTransactions(path);
        benchmark::DoNotOptimize(result);
    }
    setThroughput(state, QFileInfo(path).size());
}

void BM_OFXReader_Memory(benchmark::State& state) {
    // Loaded before the loop, so unlike the file variant this measures the reader without opening
    // or reading a file.
    const QByteArray bytes = contents(file('o', int(state.range(0))));
    for (auto _ : state) {
        // The result is declared inside the loop, so freeing it counts towards each iteration as
        // well.
        ActivityDictionary result = OFXReader::readData(bytes);
        benchmark::DoNotOptimize(result);
    }
    setThroughput(state, bytes.size());
}

// The floor: one pass over the bytes that finds every "<".
void BM_Floor_FindEveryLessThan(benchmark::State& state) {
    const QByteArray bytes = contents(file('o', int(state.range(0))));
    for (auto _ : state) {
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        size_t found = 0;
        // The loop ends when memchr returns null. Stepping past each match keeps it from finding
        // the same byte again; after a match on the last byte, p equals end and the search length
        // is 0, which finds nothing. For "<A><B>" it stops at offsets 0 and 3 and counts 2.
        while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
            ++found;
            ++p;
        }
        benchmark::DoNotOptimize(found);
    }
    setThroughput(state, bytes.size());
}

QString ofxdumpProgram() {
    // The result is empty when the program is not found, which is what main tests before
    // registering the benchmark.
    return QStandardPaths::findExecutable(QStringLiteral("ofxdump"));
}

void BM_ofxdump(benchmark::State& state) {
    const QString program = ofxdumpProgram();
    const QString& path = file('o', int(state.range(0)));
    const QByteArray command = (program + " '" + path + "' > /dev/null 2>&1").toLocal8Bit();
    // The processor time of the child, comparable with the processor time of the readers above whatever
    // else the machine is doing.
    auto childSeconds = [] {
        rusage usage{};
        // RUSAGE_CHILDREN covers only children that have ended and been waited for. std::system
        // waits for its shell, so the difference around the call is the cost of that one run, the
        // shell included.
        getrusage(RUSAGE_CHILDREN, &usage);
        // User and system time are added, with microseconds turned into seconds: 1 s and 250,000
        // µs give 1.25.
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    for (auto _ : state) {
        const double before = childSeconds();
        const int status = std::system(command.constData());
        benchmark::DoNotOptimize(status);
        // This value is reported as the time only because the registration in main asks for
        // UseManualTime.
        state.SetIterationTime(childSeconds() - before);
    }
    setThroughput(state, QFileInfo(path).size());
}

void BM_QIFReader_BankFile(benchmark::State& state) {
    const QString& path = file('q', int(state.range(0)));
    for (auto _ : state) {
        ActivityDictionary result = QIFReader::parseFileForTransactions(path);
        benchmark::DoNotOptimize(result);
    }
    setThroughput(state, QFileInfo(path).size());
}

void BM_CSV_ParseAndRead(benchmark::State& state) {
    using namespace CSVImportSettings;
    const QString& path = file('c', int(state.range(0)));
    // The column numbers follow the order makeCSV writes: date 0, payee 1, amount 2. The memo in
    // column 3 is left unmapped, and the header flag matches the title line.
    const QVariantMap settings{
        {CSVHasHeaderKey, true},
        {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
    for (auto _ : state) {
        // Splitting the text into rows and turning the rows into transactions are timed together.
        const std::optional<CSVRows> rows = SimpleCSVParser::parseFile(path);
        ActivityDictionary result = CSVReader::readRows(*rows, settings);
        benchmark::DoNotOptimize(result);
    }
    setThroughput(state, QFileInfo(path).size());
}

} // namespace

BENCHMARK(BM_Floor_FindEveryLessThan)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFXReader_Memory)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OFXReader_File)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QIFReader_BankFile)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSV_ParseAndRead)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<bench::Ratio> ratios;
    for (const char* lines : {"5000", "50000", "100000"}) {
        // The library names a run after its function and argument, as in
        // "BM_OFXReader_Memory/5000". The sizes listed here must therefore match the Arg values
        // registered above.
        const std::string size = std::string("/") + lines;
        ratios.push_back({std::string("OFX in memory, ") + lines + " lines", "BM_OFXReader_Memory" + size,
                          "BM_Floor_FindEveryLessThan" + size});
        ratios.push_back({std::string("OFX file, ") + lines + " lines", "BM_OFXReader_File" + size,
                          "BM_Floor_FindEveryLessThan" + size});
    }
    // Only where the tool is there: a machine without it runs the rest.
    if (ofxdumpProgram().isEmpty())
        std::printf("ofxdump is not on PATH (Debian package ofx): libofx is left out\n");
    else
        benchmark::RegisterBenchmark("BM_ofxdump", BM_ofxdump)
            ->Arg(5000)
            ->Arg(50000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // This comes last because ofxdump has to be registered before the benchmarks are run.
    return bench::runBenchmarks(argc, argv, "Readers against one pass over the bytes", ratios);
}
