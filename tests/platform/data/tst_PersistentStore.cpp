#include "model/Account.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/LogCopyBack.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "support/Db.h"
#include "support/StoreLocks.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sqlite3.h>

namespace {
using test::readFile;
using test::writeFile;

// Reads one value or list of names straight from the file, beside the store's own connections.
struct RawFile {
    sqlite3* db = nullptr;
    explicit RawFile(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~RawFile() { sqlite3_close(db); }
    QStringList column(const char* sql) const {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.append(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
        return values;
    }
    QString value(const char* sql) const { return column(sql).value(0); }
    QStringList indexes() const {
        return column(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY 1");
    }
    void execute(const char* sql) const {
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
};

QStringList indexesOfLaterSteps(const DataModel& model) {
    QStringList names;
    for (const DataModel::SchemaStep& step : model.laterSteps())
        for (const DataModel::IndexDescription& index : step.indexes)
            names.append(index.name());
    return names;
}

QStringList indexesDroppedByLaterSteps(const DataModel& model) {
    QStringList names;
    for (const DataModel::SchemaStep& step : model.laterSteps())
        names += step.droppedIndexes;
    return names;
}

// The names of the indexes once every later step has run on a store that had `before`, in order: each
// step drops its indexes, then makes its new ones.
QStringList indexesAfterLaterSteps(QStringList before, const DataModel& model) {
    for (const DataModel::SchemaStep& step : model.laterSteps()) {
        for (const QString& name : step.droppedIndexes)
            before.removeAll(name);
        for (const DataModel::IndexDescription& index : step.indexes)
            before.append(index.name());
    }
    before.sort();
    return before;
}

// A store as the first version of the schema wrote it: the same tables, none of the later steps,
// holding an account with two transactions.
struct FirstVersionStore {
    DataModel model{ModelSchema::dataModel().entities()};
    QString identifier;

    explicit FirstVersionStore(const QString& path) {
        Error error;
        auto store = PersistentStore::open(path, model, &error);
        QVERIFY2(store, qPrintable(error.localizedDescription));
        QCOMPARE(RawFile(path).value("PRAGMA user_version"), QStringLiteral("1"));
        identifier = store->identifier();
        auto context = store->newContext();
        auto* account = Account::insertInContext(*context);
        account->setName("Kept");
        account->setCurrencyCode("USD");
        for (const char* day : {"2023-12-31", "2024-01-15"}) {
            auto* transaction = Transaction::insertInContext(*context);
            transaction->setAccount(account);
            transaction->setDate(*Date::fromDayString(QString::fromLatin1(day)));
            transaction->setAmount(Decimal(-5));
        }
        QVERIFY2(context->save(&error), qPrintable(error.localizedDescription));
    }
};
// A store of a few hundred titled transactions, closed. `crashed` is a copy of its file and write-ahead
// log taken while a session had saved an account and not yet ended, as a power cut leaves them.
struct SessionFiles {
    QTemporaryDir folder;
    QString path = folder.filePath("Database.ducatelsql");
    QString crashed = folder.filePath("Crashed.ducatelsql");

    SessionFiles() {
        {
            auto store = PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
            QVERIFY(store);
            auto context = store->newContext();
            auto* account = Account::insertInContext(*context);
            account->setName("Kept");
            for (int i = 0; i < 400; ++i) {
                auto* transaction = Transaction::insertInContext(*context);
                transaction->setAccount(account);
                transaction->setTitle(QStringLiteral("Payee number %1").arg(i));
                transaction->setAmount(Decimal(-i));
            }
            QVERIFY(context->save());
        }
        QVERIFY(PersistentStore::lastSessionEndedCleanly(path));
        auto store = PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
        auto context = store->newContext();
        Account::insertInContext(*context)->setName("Saved before the power cut");
        QVERIFY(context->save());
        QVERIFY(!PersistentStore::lastSessionEndedCleanly(path));
        QVERIFY(QFile::copy(path, crashed));
        QVERIFY(QFile::copy(path + "-wal", crashed + "-wal"));
    }
};
} // namespace

class tst_PersistentStore : public QObject {
    Q_OBJECT
private slots:
    void badFilesFailToOpenAndStayUntouched_data();
    void badFilesFailToOpenAndStayUntouched();
    void reopenKeepsIdentifierAndData();
    void newerSchemaIsRefused();
    void firstVersionStoreGainsIndexesAndKeepsRows();
    void failedUpgradeChangesNothing();
    void aSaveWaitingForTheWriteLockIsSeen();
    void whileWorkCopiesTheLogBackOtherSavesLeaveItToTheWork();
    void everyPageIsCheckedAtOpenOnlyAfterAnUncleanEnd_data();
    void everyPageIsCheckedAtOpenOnlyAfterAnUncleanEnd();
    void checkingAnOpenStoreKeepsItsLocks();
};

void tst_PersistentStore::everyPageIsCheckedAtOpenOnlyAfterAnUncleanEnd_data() {
    QTest::addColumn<bool>("uncleanEnd");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("clean end, sound") << false << false;
    QTest::newRow("clean end, damaged") << false << true;
    QTest::newRow("unclean end, sound") << true << false;
    QTest::newRow("unclean end, damaged") << true << true;
}

// After a clean end the store opens at once and the separate check finds any damage; after an unclean
// end the check runs at open, and a damaged store is refused there, its files left as they were.
void tst_PersistentStore::everyPageIsCheckedAtOpenOnlyAfterAnUncleanEnd() {
    QFETCH(bool, uncleanEnd);
    QFETCH(bool, damaged);
    SessionFiles files;
    const QString path = uncleanEnd ? files.crashed : files.path;
    // The index of titles: nothing reads it at open.
    if (damaged)
        QVERIFY(test::damageFirstPageOf(path, QStringLiteral("Transaction_title"), files.path));
    const QByteArray before = readFile(path);
    QCOMPARE(PersistentStore::lastSessionEndedCleanly(path), !uncleanEnd);

    Error error;
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    if (uncleanEnd && damaged) {
        QVERIFY(!store);
        QCOMPARE(error.code, PersistentStore::kErrorNotAStore);
        QVERIFY(error.localizedDescription.contains(QStringLiteral("damaged")));
        QCOMPARE(readFile(path), before);
        QVERIFY(!PersistentStore::lastSessionEndedCleanly(path)); // its log is kept for a later look
        return;
    }
    QVERIFY2(store, qPrintable(error.localizedDescription));
    QCOMPARE(store->checkedAtOpen(), uncleanEnd);
    if (uncleanEnd) // the log left behind is folded into the file as the store opens
        QVERIFY(PersistentStore::lastSessionEndedCleanly(path));
    const std::optional<Error> found = PersistentStore::checkIntegrity(path);
    QCOMPARE(found.has_value(), damaged);
    if (found)
        QCOMPARE(found->code, PersistentStore::kErrorNotAStore);
    if (uncleanEnd) // what the session had saved is there
        QCOMPARE(Account::countInContext(*store->newContext()), 2);
}

// The check of an open store (run once the window is up) reads the file through SQLite alone: the store
// keeps the lock its connections hold, so that no other process can take its log away from under it.
void tst_PersistentStore::checkingAnOpenStoreKeepsItsLocks() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Database.ducatelsql"));
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), nullptr);
    QVERIFY(store);
    auto context = store->newContext();
    Account::insertInContext(*context)->setName(QStringLiteral("Kept"));
    QVERIFY(context->save());
    QCOMPARE(Account::countInContext(*context), 1);
    auto looker = std::make_unique<test::StoreLocks>(path);
    QVERIFY(looker->readLockHeld());
    QVERIFY(!PersistentStore::checkIntegrity(path));
    QVERIFY(looker->readLockHeld());
    context.reset();
    store.reset();
}

void tst_PersistentStore::badFilesFailToOpenAndStayUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    QTest::newRow("text file") << QByteArray("Date,Title,Amount\n2024-01-01,Rent,-500\n")
                               << PersistentStore::kErrorNotAStore;
    QTest::newRow("zip archive") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)
                                 << PersistentStore::kErrorNotAStore;
    QByteArray damaged("SQLite format 3\0", 16);
    damaged.append(QByteArray(4080, '\x5a'));
    QTest::newRow("damaged database") << damaged << PersistentStore::kErrorNotAStore;
}

void tst_PersistentStore::badFilesFailToOpenAndStayUntouched() {
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    writeFile(path, content);
    Error error;
    QVERIFY(!PersistentStore::open(path, ModelSchema::dataModel(), &error));
    QCOMPARE(error.domain, DLDataErrorDomain);
    QCOMPARE(error.code, code);
    QVERIFY(!error.localizedDescription.isEmpty());
    QCOMPARE(readFile(path), content);
    QVERIFY(!QFile::exists(path + "-wal"));
}

void tst_PersistentStore::reopenKeepsIdentifierAndData() {
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    QString identifier;
    QString uri;
    {
        Error error;
        auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
        QVERIFY(store);
        QCOMPARE(RawFile(path).value("PRAGMA user_version").toInt(),
                 ModelSchema::dataModel().latestSchemaVersion());
        identifier = store->identifier();
        QCOMPARE(identifier.size(), 36);
        auto context = store->newContext();
        auto* account = Account::insertInContext(*context);
        account->setName("Kept");
        QVERIFY(context->save());
        uri = account->objectID().uriRepresentation();
    }
    Error error;
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    QVERIFY(store);
    QCOMPARE(store->identifier(), identifier);
    auto context = store->newContext();
    auto* account =
        static_cast<Account*>(context->existingObject(ObjectID::fromURIRepresentation(uri).value()));
    QVERIFY(account != nullptr);
    QCOMPARE(account->name(), QString("Kept"));

    // A database of another program is refused unchanged.
    const QString foreign = folder.filePath("other.sqlite");
    sqlite3* db = nullptr;
    sqlite3_open(foreign.toUtf8().constData(), &db);
    sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('hello');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    const QByteArray before = readFile(foreign);
    QVERIFY(!PersistentStore::open(foreign, ModelSchema::dataModel(), &error));
    QCOMPARE(error.code, PersistentStore::kErrorNotAStore);
    QCOMPARE(readFile(foreign), before);
}

void tst_PersistentStore::newerSchemaIsRefused() {
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    {
        Error error;
        QVERIFY(PersistentStore::open(path, ModelSchema::dataModel(), &error));
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // One step beyond what this version knows is already too new.
    const QByteArray newer =
        "PRAGMA user_version = " + QByteArray::number(ModelSchema::dataModel().latestSchemaVersion() + 1);
    sqlite3_exec(db, newer.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Error error;
    QVERIFY(!PersistentStore::open(path, ModelSchema::dataModel(), &error));
    QCOMPARE(error.code, PersistentStore::kErrorNewerSchema);
}

void tst_PersistentStore::firstVersionStoreGainsIndexesAndKeepsRows() {
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    const FirstVersionStore old(path);
    const QStringList added = indexesOfLaterSteps(ModelSchema::dataModel());
    const QStringList dropped = indexesDroppedByLaterSteps(ModelSchema::dataModel());
    QVERIFY(added.contains("Transaction_date"));
    QVERIFY(dropped.contains("Transaction_splitSet"));
    QVERIFY(dropped.contains("Transaction_date"));
    const QStringList before = RawFile(path).indexes();
    for (const QString& name : added)
        QVERIFY(!before.contains(name) || dropped.contains(name));

    Error error;
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    QVERIFY2(store, qPrintable(error.localizedDescription));
    QCOMPARE(RawFile(path).value("PRAGMA user_version").toInt(),
             ModelSchema::dataModel().latestSchemaVersion());
    QCOMPARE(store->identifier(), old.identifier);
    auto context = store->newContext();
    const QList<Account*> accounts = Account::allInContext(*context);
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first()->name(), QString("Kept"));
    QCOMPARE(accounts.first()->balance(), Decimal(-10));
    QCOMPARE(accounts.first()->balanceOnDate(*Date::fromDayString("2023-12-31")), Decimal(-5));

    const RawFile file(path);
    QCOMPARE(file.value("PRAGMA user_version").toInt(), ModelSchema::dataModel().latestSchemaVersion());
    // Every step ran in order; the first version's other indexes stay as they were.
    QCOMPARE(file.indexes(), indexesAfterLaterSteps(before, ModelSchema::dataModel()));
    // No index of transactions holds keys that begin a wider one: it would cost every write for nothing.
    QHash<QString, QStringList> keysOf;
    for (const QString& name :
         file.column("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Transaction'"))
        keysOf[name] = file.column(QStringLiteral("SELECT name FROM pragma_index_info('%1') ORDER BY seqno")
                                       .arg(name)
                                       .toUtf8()
                                       .constData());
    for (auto index = keysOf.cbegin(); index != keysOf.cend(); ++index)
        for (auto wider = keysOf.cbegin(); wider != keysOf.cend(); ++wider)
            QVERIFY2(index == wider || wider->size() <= index->size() ||
                         wider->mid(0, index->size()) != *index,
                     qPrintable(index.key() + QStringLiteral(" begins ") + wider.key()));
    // A link most transactions leave empty is indexed only where it is set.
    QVERIFY(file.value("SELECT sql FROM sqlite_master WHERE name = 'Transaction_splitSet'")
                .endsWith(QStringLiteral("WHERE \"splitSet\" IS NOT NULL")));
    // The index of a period's lines holds amounts in byte order, so this connection, which has none of
    // our collations, can check it.
    QVERIFY(file.value("SELECT sql FROM sqlite_master WHERE name = "
                       "'Transaction_date_account_category_amount_splitSet'")
                .contains(QStringLiteral("\"amount\" COLLATE BINARY")));
    QCOMPARE(file.value("PRAGMA integrity_check"), QString("ok"));
}

void tst_PersistentStore::failedUpgradeChangesNothing() {
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    const FirstVersionStore old(path);
    const QStringList added = indexesOfLaterSteps(ModelSchema::dataModel());
    QVERIFY(added.size() >= 2);
    // A table under the name of the last new index makes the step fail after the others were made.
    const QByteArray blocker = added.last().toUtf8();
    RawFile(path).execute("CREATE TABLE \"" + blocker + "\" (x)");
    const QStringList before = RawFile(path).indexes();

    Error error;
    QVERIFY(!PersistentStore::open(path, ModelSchema::dataModel(), &error));
    QCOMPARE(error.domain, DLDataErrorDomain);
    QCOMPARE(error.code, PersistentStore::kErrorSchemaStep);
    QVERIFY(!error.localizedDescription.isEmpty());
    {
        const RawFile file(path);
        QCOMPARE(file.value("PRAGMA user_version"), QString("1"));
        QCOMPARE(file.indexes(), before);
        QCOMPARE(file.value("SELECT count(*) FROM \"Transaction\""), QString("2"));
        file.execute("DROP TABLE \"" + blocker + "\"");
    }

    // Once the obstacle is gone the same file upgrades.
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    QVERIFY2(store, qPrintable(error.localizedDescription));
    QCOMPARE(store->identifier(), old.identifier);
    QCOMPARE(Transaction::countInContext(*store->newContext()), 2);
}

QTEST_GUILESS_MAIN(tst_PersistentStore)
void tst_PersistentStore::aSaveWaitingForTheWriteLockIsSeen() {
    QTemporaryDir folder;
    Error error;
    auto store =
        PersistentStore::open(folder.filePath("Database.ducatelsql"), ModelSchema::dataModel(), &error);
    QVERIFY(store);
    auto holder = store->newContext();
    QVERIFY(!store->writeLockWaits().someoneWaits());
    QVERIFY(holder->beginTransaction());
    std::atomic<bool> saved{false};
    std::thread saver([&] {
        auto context = store->newContext();
        Account::insertInContext(*context)->setName("Waited");
        saved = context->save();
    });
    // The save waits for the lock, and says so while it waits.
    QTRY_VERIFY(store->writeLockWaits().someoneWaits());
    QVERIFY(!saved);
    holder->rollback();
    // Once the lock is free the waiting save takes it; nobody is seen waiting after that.
    store->writeLockWaits().letWaitingWritersGo(5000);
    QVERIFY(!store->writeLockWaits().someoneWaits());
    saver.join();
    QVERIFY(saved);
}

// A save whose commit leaves a long log copies it back into the file, and the next save writes the log
// from its start again; while background work on the file copies back itself, the saves of other
// connections leave it to the work and the log grows on.
void tst_PersistentStore::whileWorkCopiesTheLogBackOtherSavesLeaveItToTheWork() {
    QTemporaryDir folder;
    const QString path = folder.filePath("Database.ducatelsql");
    Error error;
    auto store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    QVERIFY2(store, qPrintable(error.localizedDescription));
    auto window = store->newContext();
    auto work = store->newContext();
    auto account = Account::insertInContext(*window);
    account->setName("Long notes");
    QVERIFY(window->save());
    // Each save writes far more than the pages after which a log is copied back.
    const QString notes(20000, u'n');
    auto bigSave = [&] {
        for (int i = 0; i < 400; ++i) {
            Transaction* transaction = Transaction::insertInContext(*window);
            transaction->setAccount(account);
            transaction->setNotes(notes);
        }
        return window->save();
    };
    const auto logBytes = [&] { return QFileInfo(path + "-wal").size(); };
    QVERIFY(bigSave());
    const qint64 oneSave = logBytes();
    QVERIFY(oneSave > qint64(LogCopyBack::kLogPagesBeforeCopyBack) * 4096);
    QVERIFY(bigSave());
    QVERIFY2(logBytes() < oneSave * 3 / 2, "the window's save did not copy the log back");
    LogCopyBack::workBegins(work->connection());
    QVERIFY(bigSave());
    QVERIFY(bigSave());
    QVERIFY2(logBytes() > oneSave * 3 / 2, "the window's save copied back while the work does");
    LogCopyBack::workEnds(work->connection());
    sqlite3_wal_checkpoint_v2(work->connection(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

#include "tst_PersistentStore.moc"
