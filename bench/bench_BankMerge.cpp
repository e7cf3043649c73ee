// A bank file merged into a large account: an OFX file of N lines, half of them already in an account
// that holds 100,000 transactions, read, cleaned up, matched and inserted, then saved. Its floor is the
// plainest way to the same file: reading the file, then the same new rows written with raw prepared
// inserts into a copy of the same database, measured in the same run. Beside it, the whole generated
// database inserted and saved through the object graph against raw inserts of the same rows. Then the
// same import as the window runs it, the file read on a thread of its own, then the merge on its own thread
// and context, while the main thread's event loop turns and saves a change every 10 ms: the longest gap
// between two turns of a 1 ms timer is the longest the window would stall, and the longest save beside a
// frame is what commits in parts keep it at. Last, a bank-sync pull of the most lines one pull takes, the
// same way, as the account's first import and as a later one, each fresh and sent again.
#include "bench/support/LargeDatabase.h"
#include "bench/support/RatioPrinter.h"
#include "bench/support/RawRows.h"
#include "import/BankFileReadOperation.h"
#include "import/BankImportOperation.h"
#include "import/BankMerge.h"
#include "import/ImportOperation.h"
#include "import/OFXReader.h"
#include "import/banksync/BankSyncPullOperation.h"
#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The account saved once, with the time the object graph took to insert and save it; each run copies
// the file.
struct BaseDatabase {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("base.ducatelsql"));
    BaseDatabase() {
        Error error;
        const bench::LargeDatabase& database = plan(); // generated before the watch starts
        bench::Stopwatch watch("save whole database");
        if (!database.writeStoreAt(path, &error))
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

qint64 largestRow(sqlite3* db, const QString& table) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray sql = QStringLiteral("SELECT coalesce(max(_pk), 0) FROM \"%1\"").arg(table).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    const qint64 row = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return row;
}

// The transactions an import of `lines` added, as it saved them, taken from one run's result.
std::map<int, bench::RawRows>& importedRows() {
    static std::map<int, bench::RawRows> rows;
    return rows;
}

void keepImportedRows(int lines, const QString& result) {
    if (importedRows().count(lines))
        return;
    sqlite3* before = bench::openRaw(base().path);
    const qint64 stored = largestRow(before, QStringLiteral("Transaction"));
    sqlite3_close(before);
    sqlite3* after = bench::openRaw(result);
    bench::RawRows rows;
    rows.read(after, QStringLiteral("Transaction"), stored);
    sqlite3_close(after);
    importedRows().emplace(lines, std::move(rows));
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
        context->undoManager().disableUndoRegistration(); // as the import's own context does
        Account* account = Account::allInContext(*context).first();
        state.ResumeTiming();

        ImportResult result;
        bool saved = false;
        {
            bench::Stopwatch watch(key("import", lines));
            ActivityDictionary dictionary = OFXReader::readTransactions(text);
            result = BankMerge::importTransactions(*account, dictionary);
            bench::Stopwatch saving(key("save", lines));
            Error error;
            saved = context->save(&error);
        }

        state.PauseTiming();
        if (!saved || result.duplicate != lines / 2 || result.added != lines - lines / 2)
            state.SkipWithError("the import did not give the expected counts");
        context.reset();
        store.reset();
        keepImportedRows(lines, path);
        state.ResumeTiming();
    }
}

// Reading the file, then its new rows written raw into a copy of the same database.
void BM_ReadAndRawInsert(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString& text = fileOf(lines);
    const auto rows = importedRows().find(lines);
    if (rows == importedRows().end()) {
        state.SkipWithError("run the import first");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("raw.ducatelsql"));
        QFile::copy(base().path, path);
        sqlite3* db = bench::openRaw(path);
        state.ResumeTiming();
        bool written = false;
        {
            bench::Stopwatch watch(key("floor", lines));
            ActivityDictionary dictionary = OFXReader::readTransactions(text);
            benchmark::DoNotOptimize(dictionary);
            written = rows->second.writeInto(db);
        }
        state.PauseTiming();
        sqlite3_close(db);
        if (!written)
            state.SkipWithError("the raw inserts failed");
        state.ResumeTiming();
    }
}

// Every row of the saved database written raw into an empty database of the same schema.
void BM_RawInsertWholeDatabase(benchmark::State& state) {
    bench::RawRows rows;
    sqlite3* source = bench::openRaw(base().path);
    for (const EntityDescription& entity : ModelSchema::dataModel().entities())
        rows.read(source, entity.name, 0);
    sqlite3_close(source);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("empty.ducatelsql"));
        PersistentStore::open(path, ModelSchema::dataModel(), nullptr).reset();
        sqlite3* db = bench::openRaw(path);
        state.ResumeTiming();
        bool written = false;
        {
            bench::Stopwatch watch("raw whole database");
            written = rows.writeInto(db);
        }
        state.PauseTiming();
        sqlite3_close(db);
        if (!written)
            state.SkipWithError("the raw inserts failed");
        state.ResumeTiming();
    }
}

// The window's side while background work runs: the event loop turns on a 1 ms timer, and every 10 ms the
// person's change is saved on the main context, as the central save does. It keeps the longest gap between
// two turns (the longest the window would stall) and the longest one save took (waiting for the lock
// included).
class WindowWhileWorking {
public:
    WindowWhileWorking(ObjectContext& main, Account& edited) : main_(main), edited_(edited) {
        ticker_.setInterval(1);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
        sinceTick_.start();
        sinceSave_.start();
        ticker_.start();
    }
    void stop() {
        ticker_.stop();
        longestStallNs_ = std::max(longestStallNs_, sinceTick_.nsecsElapsed());
    }
    // The longest of a few such saves with nothing else running: what a save takes by itself.
    static double idleSaveSeconds(ObjectContext& main, Account& edited) {
        qint64 longest = 0;
        for (int i = 0; i < 10; ++i) {
            edited.setSortKey(QStringLiteral("idle %1").arg(i));
            QElapsedTimer save;
            save.start();
            main.save();
            longest = std::max(longest, save.nsecsElapsed());
        }
        return double(longest) / 1e9;
    }
    double longestStallSeconds() const { return double(longestStallNs_) / 1e9; }
    double longestSaveSeconds() const { return double(longestSaveNs_) / 1e9; }

private:
    void tick() {
        longestStallNs_ = std::max(longestStallNs_, sinceTick_.nsecsElapsed());
        sinceTick_.restart();
        if (sinceSave_.elapsed() < 10)
            return;
        sinceSave_.restart();
        edited_.setSortKey(QStringLiteral("edit %1").arg(++edits_));
        QElapsedTimer save;
        save.start();
        main_.save();
        longestSaveNs_ = std::max(longestSaveNs_, save.nsecsElapsed());
        sinceTick_.restart(); // the save's own time is in its figure
        longestStallNs_ = std::max(longestStallNs_, save.nsecsElapsed());
    }

    ObjectContext& main_;
    Account& edited_;
    QTimer ticker_;
    QElapsedTimer sinceTick_;
    QElapsedTimer sinceSave_;
    qint64 longestStallNs_ = 0;
    qint64 longestSaveNs_ = 0;
    int edits_ = 0;
};

// The window's way: the file read on a worker, then the merge and its save on another, the save taken
// into the main context, with the event loop's longest stall from the click to the merged save.
void BM_ImportInBackground(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString& text = fileOf(lines);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("background.ducatelsql"));
        QFile::copy(base().path, path);
        const QString bankFile = folder.filePath(QStringLiteral("statement.ofx"));
        {
            QFile file(bankFile);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
                state.SkipWithError("the bank file was not written");
        }
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> main = store->newContext();
        ObjectContext::setMainContext(main.get());
        const ObjectID accountID = Account::allInContext(*main).first()->objectID();
        state.ResumeTiming();

        ImportResult result;
        qint64 longestCommitNs = 0;
        Account* edited = Account::allInContext(*main).first();
        {
            bench::Figures::add(key("idle save", lines), WindowWhileWorking::idleSaveSeconds(*main, *edited));
            bench::Stopwatch watch(key("background import", lines));
            QEventLoop loop;
            QElapsedTimer read;
            read.start();
            std::unique_ptr<BankImportOperation> operation;
            BankFileReadOperation reading(bankFile, {});
            QObject::connect(
                &reading, &BankFileReadOperation::finished, &loop, [&](const BankFileReadResult& done) {
                    bench::Figures::add(key("background read", lines), double(read.nsecsElapsed()) / 1e9);
                    if (!done.dictionary) {
                        loop.quit();
                        return;
                    }
                    operation = std::make_unique<BankImportOperation>(store, accountID, *done.dictionary);
                    QObject::connect(operation.get(), &BankImportOperation::finished, &loop,
                                     [&](const BankImportResult& merged) {
                                         result = merged.counts;
                                         longestCommitNs = operation->longestCommitNs();
                                         QElapsedTimer takeIn;
                                         takeIn.start();
                                         if (merged.notification)
                                             main->mergeChangesFromSave(*merged.notification);
                                         bench::Figures::add(key("background taken in", lines),
                                                             double(takeIn.nsecsElapsed()) / 1e9);
                                         loop.quit();
                                     });
                    QObject::connect(operation.get(), &BankImportOperation::failed, &loop,
                                     [&] { loop.quit(); });
                    QObject::connect(operation.get(), &BankImportOperation::saveFailed, &loop,
                                     [&] { loop.quit(); });
                    operation->start();
                });
            WindowWhileWorking window(*main, *edited);
            reading.start();
            loop.exec();
            window.stop();
            bench::Figures::add(key("main-thread stall", lines), window.longestStallSeconds());
            bench::Figures::add(key("main-thread save", lines), window.longestSaveSeconds());
        }
        bench::Figures::add(key("import commit", lines), double(longestCommitNs) / 1e9);

        state.PauseTiming();
        if (result.duplicate != lines / 2 || result.added != lines - lines / 2)
            state.SkipWithError("the import did not give the expected counts");
        ObjectContext::setMainContext(nullptr);
        main.reset();
        store.reset();
        state.ResumeTiming();
    }
}

// A bank-sync pull of the most lines one pull takes into a linked account of the large database, as the
// client runs it: the reply read from its bytes on the main thread, then merged on a thread and context of
// its own and taken into the main context, while the window turns and saves. Ranges: the lines; the
// account's first import (1) or a later one (0); the lines all new (0), or the same pull sent again once
// the first had saved them all (1), so that every line is found already there.
std::string pullKey(const char* what, const benchmark::State& state) {
    return std::string(what) + "/" + std::to_string(state.range(0)) + (state.range(1) ? "/first" : "/later") +
           (state.range(2) ? "/again" : "/new");
}

void BM_PullInBackground(benchmark::State& state) {
    const int lines = int(state.range(0));
    const bool initial = state.range(1) != 0;
    const bool again = state.range(2) != 0;
    QJsonArray transactions;
    for (int i = 0; i < lines; ++i)
        transactions.append(QJsonObject{{"amount", amountText(100 + i % 5000)},
                                        {"date", QDate(2030, 1, 1).addDays(i % 300).toString(Qt::ISODate)},
                                        {"name", QStringLiteral("SHOP %1").arg(i % 700)}});
    QJsonObject entry{{"transactions", transactions}};
    if (initial) {
        entry.insert(QStringLiteral("is_initial_import"), true);
        entry.insert(QStringLiteral("balance"), QStringLiteral("0"));
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"plaid-1", entry}}).toJson();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pull.ducatelsql"));
        QFile::copy(base().path, path);
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> main = store->newContext();
        ObjectContext::setMainContext(main.get());
        Account* account = Account::allInContext(*main).first();
        account->setPlaidAccountID(QStringLiteral("plaid-1"));
        main->save();
        if (again) {
            BankSyncPullOperation first(store, QJsonDocument::fromJson(body).object());
            std::optional<SaveNotification> firstSaved;
            QObject::connect(&first, &BankSyncPullOperation::finished,
                             [&](const BankSyncPullResult&, const std::optional<SaveNotification>& saved,
                                 const QString&) { firstSaved = saved; });
            first.merge();
            QCoreApplication::processEvents();
            if (firstSaved)
                main->mergeChangesFromSave(*firstSaved);
        }
        const qint64 before = Transaction::countInContext(*main);
        state.ResumeTiming();

        qint64 merged = 0;
        qint64 longestCommitNs = 0;
        {
            bench::Figures::add(pullKey("pull idle save", state),
                                WindowWhileWorking::idleSaveSeconds(*main, *account));
            bench::Stopwatch watch(pullKey("pull", state));
            QElapsedTimer parse;
            parse.start();
            const QJsonObject reply = QJsonDocument::fromJson(body).object();
            bench::Figures::add(pullKey("pull reply read", state), double(parse.nsecsElapsed()) / 1e9);
            QEventLoop loop;
            BankSyncPullOperation operation(store, reply);
            QObject::connect(&operation, &BankSyncPullOperation::finished, &loop,
                             [&](const BankSyncPullResult& result,
                                 const std::optional<SaveNotification>& saved, const QString&) {
                                 for (const BankSyncPullResult::AccountLines& lines : result.accounts)
                                     merged += lines.lines - lines.refused;
                                 longestCommitNs = operation.longestCommitNs();
                                 QElapsedTimer takeIn;
                                 takeIn.start();
                                 if (saved)
                                     main->mergeChangesFromSave(*saved);
                                 bench::Figures::add(pullKey("pull taken in", state),
                                                     double(takeIn.nsecsElapsed()) / 1e9);
                                 loop.quit();
                             });
            WindowWhileWorking window(*main, *account);
            operation.start();
            loop.exec();
            window.stop();
            bench::Figures::add(pullKey("pull main-thread stall", state), window.longestStallSeconds());
            bench::Figures::add(pullKey("pull main-thread save", state), window.longestSaveSeconds());
        }
        bench::Figures::add(pullKey("pull commit", state), double(longestCommitNs) / 1e9);

        state.PauseTiming();
        const qint64 added = Transaction::countInContext(*main) - before;
        if (merged != lines || added != (again ? 0 : lines))
            state.SkipWithError("the pull did not merge every line, or doubled lines it sent again");
        ObjectContext::setMainContext(nullptr);
        main.reset();
        store.reset();
        state.ResumeTiming();
    }
}

// The import from another application of a transactions-only QIF file of N lines into the large
// database's account, on its thread and context, committing in parts, while the window turns and saves.
void BM_ImportFromAppInBackground(benchmark::State& state) {
    const int lines = int(state.range(0));
    QByteArray text = "!Type:Bank\n";
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("D%1\nT%2\nPShop %3\nLFood\n^\n")
                    .arg(QDate(2031, 1, 1).addDays(i % 300).toString(QStringLiteral("MM/dd/yyyy")),
                         amountText(-(100 + i % 5000)), QString::number(i % 700))
                    .toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("fromapp.ducatelsql"));
        QFile::copy(base().path, path);
        const QString qif = folder.filePath(QStringLiteral("other.qif"));
        {
            QFile file(qif);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
                state.SkipWithError("the QIF file was not written");
        }
        std::shared_ptr<PersistentStore> store =
            PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        std::unique_ptr<ObjectContext> main = store->newContext();
        ObjectContext::setMainContext(main.get());
        Account* account = Account::allInContext(*main).first();
        state.ResumeTiming();

        qint64 added = 0;
        {
            bench::Figures::add(key("from app idle save", lines),
                                WindowWhileWorking::idleSaveSeconds(*main, *account));
            bench::Stopwatch watch(key("from app", lines));
            QEventLoop loop;
            ImportOperation operation(store, qif);
            operation.setTargetAccountID(account->objectID());
            operation.setUserSelectedDateFormat(DateOrder::MDY);
            QObject::connect(&operation, &ImportOperation::finished, &loop,
                             [&](const ImportOperationResult& result) {
                                 added = result.numberOfTransactionsAdded;
                                 if (result.notification)
                                     main->mergeChangesFromSave(*result.notification);
                                 loop.quit();
                             });
            QObject::connect(&operation, &ImportOperation::failed, &loop, [&] { loop.quit(); });
            QObject::connect(&operation, &ImportOperation::saveFailed, &loop, [&] { loop.quit(); });
            WindowWhileWorking window(*main, *account);
            operation.start();
            loop.exec();
            window.stop();
            bench::Figures::add(key("from app main-thread stall", lines), window.longestStallSeconds());
            bench::Figures::add(key("from app main-thread save", lines), window.longestSaveSeconds());
        }

        state.PauseTiming();
        if (added != lines)
            state.SkipWithError("the import did not add every line");
        ObjectContext::setMainContext(nullptr);
        main.reset();
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ReadAndImport)
    ->Arg(1000)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndRawInsert)
    ->Arg(1000)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsertWholeDatabase)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportInBackground)->Arg(50000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFromAppInBackground)->Arg(20000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullInBackground)
    ->ArgsProduct({{BankMerge::kMaximumPullLines}, {0, 1}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    base(); // built before any timing
    std::vector<bench::Ratio> ratios;
    ratios.push_back({"1000 lines: import against reading and raw inserts", key("import", 1000),
                      key("floor", 1000), 2.0, 0.100});
    for (int lines : {12500, 25000, 50000})
        ratios.push_back({std::to_string(lines) + " lines: import against reading and raw inserts",
                          key("import", lines), key("floor", lines), 2.0});
    for (int lines : {12500, 50000})
        ratios.push_back({std::to_string(lines) + " lines: of which the save", key("save", lines), ""});
    ratios.push_back({"100,000 transactions inserted and saved against raw inserts", "save whole database",
                      "raw whole database", 3.0});
    ratios.push_back({"50000 lines in the background: import (read, merge, save, taken in) against reading "
                      "and raw inserts",
                      key("background import", 50000), key("floor", 50000), 2.0});
    ratios.push_back({"  longest main-thread stall while the file is read and merged",
                      key("main-thread stall", 50000), "", 0, 0.050});
    ratios.push_back({"  longest main-thread save while the import commits in parts, against one alone",
                      key("main-thread save", 50000), key("idle save", 50000), 0, 0.016});
    ratios.push_back({"  longest one commit of the import", key("import commit", 50000), "", 0, 0.016});
    ratios.push_back(
        {"  reading the file on its own thread, before the merge", key("background read", 50000), ""});
    ratios.push_back(
        {"  the saved lines taken into the main context", key("background taken in", 50000), ""});
    ratios.push_back(
        {"20000 lines imported from another application in the background", key("from app", 20000), ""});
    ratios.push_back({"  longest main-thread stall while it imports",
                      key("from app main-thread stall", 20000), "", 0, 0.050});
    ratios.push_back({"  longest main-thread save while it commits in parts, against one alone",
                      key("from app main-thread save", 20000), key("from app idle save", 20000), 0, 0.016});
    const int pull = int(BankMerge::kMaximumPullLines);
    const auto pullFigure = [pull](const char* what, bool initial, bool again) {
        return std::string(what) + "/" + std::to_string(pull) + (initial ? "/first" : "/later") +
               (again ? "/again" : "/new");
    };
    for (const bool initial : {false, true}) {
        const std::string road = initial ? "first" : "later";
        ratios.push_back({std::to_string(pull) + " lines of a " + road +
                              " bank-sync pull in the background (read, merge, save, taken in)",
                          pullFigure("pull", initial, false), ""});
        ratios.push_back(
            {"  reading the reply on the main thread", pullFigure("pull reply read", initial, false), ""});
        ratios.push_back({"  longest main-thread stall while the pull merges",
                          pullFigure("pull main-thread stall", initial, false), "", 0, 0.050});
        ratios.push_back({"  longest main-thread save while the pull commits in parts, against one alone",
                          pullFigure("pull main-thread save", initial, false),
                          pullFigure("pull idle save", initial, false), 0, 0.016});
        ratios.push_back(
            {"  longest one commit of the pull", pullFigure("pull commit", initial, false), "", 0, 0.016});
        ratios.push_back({"  the saved lines taken into the main context",
                          pullFigure("pull taken in", initial, false), ""});
        ratios.push_back({"  the same pull sent again, every line already there, against the pull",
                          pullFigure("pull", initial, true), pullFigure("pull", initial, false), 2.0});
        ratios.push_back({"    longest main-thread stall while it merges",
                          pullFigure("pull main-thread stall", initial, true), "", 0, 0.050});
    }
    const int status =
        bench::runBenchmarks(argc, argv,
                             "Whole import (read, clean-up, match, insert, save) into an account of " +
                                 std::to_string(plan().transactions().size()) + " transactions",
                             ratios);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak memory of the whole run: %.0f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return status;
}
