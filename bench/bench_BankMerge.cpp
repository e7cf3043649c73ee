// A bank file merged into a large account: an OFX file of N lines, half of them already in an account
// that holds 100,000 transactions, read, cleaned up, matched and inserted, then saved. Compared in the
// same run with the reading of the same file alone, at N = 12,500, 25,000 and 50,000 to show that the
// merge grows with the file and not with file x account.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "import/BankMerge.h"
#include "import/OFXReader.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
// One account whose every transaction was read from the bank.
bench::LargeDatabaseShape oneImportedAccount() {
    bench::LargeDatabaseShape shape;
    shape.accounts = 1;
    shape.importedPercent = 100;
    return shape;
}

const bench::LargeDatabase& plan() {
    static const bench::LargeDatabase database(1, oneImportedAccount());
    return database;
}

QString amountText(qint64 cents) {
    return bench::LargeDatabase::amount(cents).toString();
}

// The account saved once; each run copies the file.
struct BaseDatabase {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("base.ducatelsql"));
    BaseDatabase() {
        Error error;
        if (!plan().writeStoreAt(path, &error))
            std::fprintf(stderr, "base database not saved: %s\n", qPrintable(error.localizedDescription));
    }
};

BaseDatabase& base() {
    static BaseDatabase database;
    return database;
}

// Half the lines repeat the newest stored ones (same FIT ID, day, amount and name), half are new lines of
// the days after.
QString ofxText(int lines) {
    QString text = QStringLiteral("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1"
                                  "<ACCTID>22<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
                                  "<DTSTART>20150101<DTEND>20300101\n");
    text.reserve(lines * 120);
    const auto line = [&](const Date& day, qint64 cents, const QString& fitID, const QString& name) {
        text += QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%1<TRNAMT>%2<FITID>%3<NAME>%4</STMTTRN>\n")
                    .arg(day.toQDate().toString(QStringLiteral("yyyyMMdd")), amountText(cents), fitID, name);
    };
    std::vector<bench::LargeDatabase::TransactionRow> newest = plan().transactions();
    std::sort(newest.begin(), newest.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    newest.erase(newest.begin(), newest.end() - lines / 2);
    for (const bench::LargeDatabase::TransactionRow& row : newest)
        line(row.date, row.cents, row.fitID, row.title);
    for (int i = 0; i < lines - lines / 2; ++i)
        line(plan().lastDay().daysLater_DL(1 + i / 20), -(i * 7919 % 20000) - 100,
             QStringLiteral("NEW%1").arg(i), QStringLiteral("PAYEE %1").arg(i % 400));
    text += QStringLiteral("</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20300101</LEDGERBAL></STMTRS>"
                           "</STMTTRNRS></BANKMSGSRSV1></OFX>");
    return text;
}

const QString& fileOf(int lines) {
    static std::map<int, QString> files;
    auto found = files.find(lines);
    if (found == files.end())
        found = files.emplace(lines, ofxText(lines)).first;
    return found->second;
}

std::string key(const char* what, int lines) {
    return std::string(what) + "/" + std::to_string(lines);
}

void BM_ReadOFX(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString& text = fileOf(lines);
    for (auto _ : state) {
        bench::Stopwatch watch(key("read", lines));
        ActivityDictionary dictionary = OFXReader::readTransactions(text);
        benchmark::DoNotOptimize(dictionary);
    }
}

void BM_ReadAndImport(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString& text = fileOf(lines);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("run.ducatelsql"));
        QFile::copy(base().path, path);
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> context = store->newContext();
        Account* account = Account::allInContext(*context).first();
        state.ResumeTiming();

        ImportResult result;
        bool saved = false;
        {
            bench::Stopwatch watch(key("import", lines));
            ActivityDictionary dictionary = OFXReader::readTransactions(text);
            result = BankMerge::importTransactions(*account, dictionary);
            Error error;
            saved = context->save(&error);
        }

        state.PauseTiming();
        if (!saved || result.duplicate != lines / 2 || result.added != lines - lines / 2)
            state.SkipWithError("the import did not give the expected counts");
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ReadOFX)->Arg(12500)->Arg(25000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndImport)->Arg(12500)->Arg(25000)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    base(); // built before any timing
    std::vector<bench::Ratio> ratios;
    for (int lines : {12500, 25000, 50000})
        ratios.push_back({std::to_string(lines) + " lines: import against reading alone",
                          key("import", lines), key("read", lines), 5.0});
    bench::runBenchmarks(argc, argv,
                         "Whole import (read, clean-up, match, insert, save) into an account of " +
                             std::to_string(plan().transactions().size()) + " transactions",
                         ratios);
    for (int lines : {12500, 25000, 50000})
        if (const double import = bench::Figures::mean(key("import", lines)); import > 0)
            std::printf("  %6d lines: %.1f us per line\n", lines, import * 1e6 / lines);
    return 0;
}
