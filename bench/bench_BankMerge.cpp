// A bank file merged into a large account: an OFX file of N lines, half of them already in an account
// that holds 100,000 transactions, read, cleaned up, matched and inserted, then saved. Compared in the
// same run with the reading of the same file alone, at N = 12,500, 25,000 and 50,000 to show that the
// merge grows with the file and not with file x account.
#include "import/BankMerge.h"
#include "import/OFXReader.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
constexpr int kStored = 100000;
const QDate firstDay(2015, 1, 1);

std::map<std::string, std::pair<double, int>> timings; // name -> total seconds, runs

double mean(const std::string& name) {
    const auto& entry = timings[name];
    return entry.second == 0 ? 0 : entry.first / entry.second;
}

QString amountText(int i) {
    const int cents = (i * 7919) % 200000 - 100000;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(cents) / 100)
        .arg(std::abs(cents) % 100, 2, 10, QLatin1Char('0'));
}

QString nameOf(int i) {
    return QStringLiteral("PAYEE %1").arg(i % 400);
}

// Stored line i and file line i share their fitID, day, amount and name for i below kStored.
QDate dayOf(int i) {
    return firstDay.addDays(i / 20);
}

// An account with kStored imported transactions, saved once; each run copies the file.
struct BaseDatabase {
    QTemporaryDir folder;
    QString path;
    BaseDatabase() {
        path = folder.filePath(QStringLiteral("base.ducatelsql"));
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> context = store->newContext();
        Account* account = Account::insertInContext(*context);
        account->setName(QStringLiteral("Checking"));
        account->setType(QStringLiteral("checking"));
        account->setCurrencyCode(QStringLiteral("USD"));
        account->setSortKey(QStringLiteral("aaaaaaaa"));
        for (int i = 0; i < kStored; ++i) {
            Transaction* t = Transaction::insertInContext(*context);
            const Date day = Date::fromQDate(dayOf(i));
            const Decimal amount = *Decimal::fromString(amountText(i));
            t->setDate(day);
            t->setAmount(amount);
            t->setTitle(nameOf(i));
            t->setSortKey(QStringLiteral("12:00:00.000 %1").arg(i, 8, 10, QLatin1Char('0')));
            t->setOfxDate(day);
            t->setOfxAmount(amount);
            t->setOfxTitle(nameOf(i));
            t->setOfxFitID(QStringLiteral("FIT%1").arg(i));
            t->setIsImported(true);
            t->setIsFlagged(false);
            t->setAccount(account);
        }
        Error error;
        if (!context->save(&error))
            std::fprintf(stderr, "base database not saved: %s\n", qPrintable(error.localizedDescription));
    }
};

BaseDatabase& base() {
    static BaseDatabase database;
    return database;
}

// Half the lines repeat the newest stored ones, half are new.
QString ofxText(int lines) {
    QString text = QStringLiteral("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1"
                                  "<ACCTID>22<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
                                  "<DTSTART>20150101<DTEND>20300101\n");
    text.reserve(lines * 120);
    const int firstLine = kStored - lines / 2;
    for (int i = firstLine; i < firstLine + lines; ++i)
        text +=
            QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>%1<TRNAMT>%2<FITID>FIT%3<NAME>%4</STMTTRN>\n")
                .arg(dayOf(i).toString(QStringLiteral("yyyyMMdd")), amountText(i))
                .arg(i)
                .arg(nameOf(i));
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
        const auto start = std::chrono::steady_clock::now();
        ActivityDictionary dictionary = OFXReader::readTransactions(text);
        benchmark::DoNotOptimize(dictionary);
        auto& entry = timings[key("read", lines)];
        entry.first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        entry.second += 1;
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

        const auto start = std::chrono::steady_clock::now();
        ActivityDictionary dictionary = OFXReader::readTransactions(text);
        const ImportResult result = BankMerge::importTransactions(*account, dictionary);
        Error error;
        const bool saved = context->save(&error);
        auto& entry = timings[key("import", lines)];
        entry.first += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        entry.second += 1;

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
    benchmark::Initialize(&argc, argv);
    base(); // built before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nWhole import (read, clean-up, match, insert, save) against reading alone, %d stored:\n",
                kStored);
    for (int lines : {12500, 25000, 50000}) {
        const double read = mean(key("read", lines));
        const double import = mean(key("import", lines));
        if (read <= 0 || import <= 0)
            continue;
        std::printf("  %6d lines: read %8.1f ms, import %8.1f ms, %5.2fx (goal 5x: %s), %.1f us per line\n",
                    lines, read * 1000, import * 1000, import / read, import / read <= 5 ? "met" : "missed",
                    import * 1e6 / lines);
    }
    return 0;
}
