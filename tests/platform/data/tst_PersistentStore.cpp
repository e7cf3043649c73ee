#include "StoreFixture.h"

#include "model/Account.h"

#include <QFile>

#include <sqlite3.h>

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class tst_PersistentStore : public QObject {
    Q_OBJECT
private slots:
    void badFilesFailToOpenAndStayUntouched_data();
    void badFilesFailToOpenAndStayUntouched();
    void reopenKeepsIdentifierAndData();
    void newerSchemaIsRefused();
};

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
        QCOMPARE(store->schemaVersion(), 1);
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
    auto* account = static_cast<Account*>(context->existingObject(uri));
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
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Error error;
    QVERIFY(!PersistentStore::open(path, ModelSchema::dataModel(), &error));
    QCOMPARE(error.code, PersistentStore::kErrorNewerSchema);
}

QTEST_GUILESS_MAIN(tst_PersistentStore)
#include "tst_PersistentStore.moc"
