// What the engine does with a shared folder that cannot be trusted, and with the operations around a
// merge: nothing read from the folder applies half, corrupts the store or crashes; a file that cannot
// be used stays in place and the merge ends with a clear error.

#include "SyncTestWorld.h"
#include "platform/sync/ChangeFile.h"
#include "platform/sync/SyncDatabase.h"
#include "platform/sync/SyncFolder.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

#include <thread>

#include <sys/stat.h>

using namespace synctest;

namespace {
QString lastChangeFile(Computer& writer, Computer& reader) {
    const SyncFolder folder(reader.shared(), container, "MainStore");
    const QList<int64_t> sequences = folder.changeSequences(writer.engine->capture()->device());
    return sequences.isEmpty() ? QString()
                               : folder.changeFilePath(writer.engine->capture()->device(), sequences.last());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject change(const ChangeFileReading& reading, const QString& cloudId) {
    for (const SyncChange& change : reading.changes)
        if (change.cloudId == cloudId)
            return change.values;
    return {};
}

void overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// B saves one new transaction and exports it; the courier carries it to A's replica.
QString exportOneTransaction(World& w, const QString& id) {
    w.at(900);
    if (w.b.store->insert("Transaction", id, transaction("-3", "From B")) || w.b.processPending())
        return {};
    w.courier.deliver();
    return lastChangeFile(w.b, w.a);
}
} // namespace

class tst_SyncEngine : public QObject {
    Q_OBJECT
private slots:
    void unusableFileIsLeftInPlaceAndReported_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("code");
        QTest::newRow("checksum") << "checksum" << SyncErrorCode::DamagedFile;
        QTest::newRow("newer format") << "newer" << SyncErrorCode::NewerVersion;
        QTest::newRow("hostile value") << "hostile" << SyncErrorCode::DamagedFile;
    }
    void unusableFileIsLeftInPlaceAndReported() {
        QFETCH(QString, damage);
        QFETCH(int, code);
        World w;
        CHECKED(w.bothJoin());
        const QString path = exportOneTransaction(w, "T");
        QVERIFY(!path.isEmpty());
        const QByteArray good = readAll(path);
        QByteArray bad = good;
        if (damage == "checksum") {
            bad[bad.size() - 3] = bad[bad.size() - 3] == '1' ? '2' : '1';
        } else {
            const qsizetype newline = good.indexOf('\n');
            QJsonObject header = QJsonDocument::fromJson(good.left(newline)).object();
            QByteArray body = good.mid(newline + 1);
            if (damage == "newer")
                header["version"] = 99;
            else
                body.replace("\"-3\"", "\"-3.000\""); // not canonical: refused even with a fitting checksum
            header["bodySize"] = qint64(body.size());
            header["bodySha256"] =
                QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
            bad = QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + body;
        }
        overwrite(path, bad);
        const QString before = w.a.store->dump();
        const auto error = w.a.merge();
        QVERIFY(error);
        QCOMPARE(error->code, code);
        QVERIFY(!isSyncErrorNotWorthReporting(*error));
        QVERIFY2(error->localizedDescription.contains(QFileInfo(path).fileName()),
                 qPrintable(error->localizedDescription));
        QCOMPARE(w.a.store->dump(), before);
        QCOMPARE(readAll(path), bad); // left in place
        // Once the file-sync service delivers the real file, it applies.
        overwrite(path, good);
        CHECKED(w.settle());
        QVERIFY(w.a.store->object("Transaction", "T"));
    }

    void incompleteFileIsRetriedThenReported() {
        World w;
        CHECKED(w.bothJoin());
        const QString path = exportOneTransaction(w, "T");
        const QByteArray good = readAll(path);
        overwrite(path, good.left(good.size() - 4));
        for (int attempt = 0; attempt < 5; ++attempt)
            QCOMPARE(w.a.merge()->code, SyncErrorCode::MergeAgain);
        const auto error = w.a.merge();
        QCOMPARE(error->code, SyncErrorCode::IncompleteFile);
        QVERIFY(!w.a.store->object("Transaction", "T"));
        overwrite(path, good);
        CHECKED(w.settle());
    }

    void invalidAfterRepairRollsTheWholeMergeBack() {
        World w;
        CHECKED(w.bothJoin());
        // B's file holds a good transaction and a category whose name is blank, which no repair mends.
        QVERIFY(!w.b.store->save({insertEdit("Transaction", "T", transaction("-1", "Good")),
                                  insertEdit("Category", "BLANK", {{"name", " "}, {"isDefault", false}})}));
        QVERIFY(!w.b.processPending());
        w.courier.deliver();
        const QString before = w.a.store->dump();
        const auto savedBefore = w.a.saved.size();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto error = w.a.merge();
            QVERIFY(error);
            QCOMPARE(error->code, SyncErrorCode::ValidationFailed);
            QCOMPARE(w.a.store->dump(), before); // nothing of the file, not even the good part
        }
        QVERIFY(w.a.repairCalls > 0);
        QCOMPARE(w.a.saved.size(), savedBefore);
        // Mended at its source: the refused file and the mending one apply together.
        QVERIFY(!w.b.store->update("Category", "BLANK", {{"name", "Named"}}));
        QVERIFY(!w.b.processPending());
        CHECKED(w.settle());
        QVERIFY(w.a.store->object("Transaction", "T"));
        QCOMPARE(w.a.store->object("Category", "BLANK")->value("name").toString(), QString("Named"));
    }

    void forcedDetach_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("newer schema in the cloud copy") << "schema";
        QTest::newRow("store description gone") << "gone";
        QTest::newRow("a cloned home folder writes under our identity") << "clone";
    }
    void forcedDetach() {
        QFETCH(QString, cause);
        World w;
        CHECKED(w.bothJoin());
        const SyncFolder folder(w.a.shared(), container, "MainStore");
        if (cause == "schema") {
            QJsonObject description = QJsonDocument::fromJson(readAll(folder.descriptionPath())).object();
            description["schemaVersion"] = 3;
            overwrite(folder.descriptionPath(), QJsonDocument(description).toJson());
        } else if (cause == "gone") {
            QVERIFY(QFile::remove(folder.descriptionPath()));
        } else {
            // A copy of A's whole home folder, on another computer, keeps syncing as A.
            QTemporaryDir cloneHome;
            QVERIFY(QProcess::execute("cp", {"-a", w.a.home() + "/.", cloneHome.path()}) == 0);
            w.a.stop();
            {
                Computer clone(cloneHome.path(), w.a.shared());
                clone.start();
                QVERIFY(clone.engine->isAttached());
                QVERIFY(!clone.store->insert("Transaction", "CLONE", transaction("-1", "Clone")));
                QVERIFY(!clone.merge());
            }
            w.a.start();
        }
        const auto error = w.a.merge();
        QVERIFY(error);
        QCOMPARE(error->code, SyncErrorCode::ForcedDetach);
        QCOMPARE(w.a.forced.size(), 1);
        QVERIFY(!w.a.engine->isAttached());
        QVERIFY(!w.a.engine->capture()->isActive());
        // Remembered across runs.
        w.a.stop();
        w.a.start();
        QVERIFY(!w.a.engine->isAttached());
        QVERIFY(w.a.store->count("Currency") == 2);
    }

    void failedAttachLeavesSyncOff() {
        World w;
        QVERIFY(w.a.seed("DB-A"));
        // The baseline cannot be written: a file stands where its folder belongs.
        const SyncFolder folder(w.a.shared(), container, "MainStore");
        QVERIFY(QDir().mkpath(folder.storePath()));
        QFile blocker(folder.storePath() + "/baselines");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto error = w.a.attach();
        QVERIFY(error);
        QCOMPARE(error->code, SyncErrorCode::FileFailure);
        QVERIFY(!w.a.engine->isAttached());
        QVERIFY(!w.a.engine->capture()->isActive());
        QVERIFY(QFile::remove(blocker.fileName()));
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QVERIFY(w.a.engine->capture()->isActive());
    }

    // While the attach reads its baseline, a save on another connection goes through at once (it does
    // not wait for the attach to end), is captured, and reaches the other computer after the baseline.
    // At a re-attach the save edits a value edited while sync was off: the stamp the save gave it stays.
    void saveDuringAttachDoesNotWaitForIt_data() {
        QTest::addColumn<bool>("reattach");
        QTest::newRow("first attach") << false;
        QTest::newRow("re-attach after edits while off") << true;
    }
    void saveDuringAttachDoesNotWaitForIt() {
        QFETCH(bool, reattach);
        World w;
        QVERIFY(w.a.seed("DB-A"));
        for (int i = 0; i < 50; ++i)
            QVERIFY(!w.a.store->insert("Transaction", QString("T%1").arg(i), transaction("-1", "Before")));
        if (reattach) {
            QCOMPARE(describe(w.a.attach()), QString("no error"));
            QVERIFY(!w.a.detach());
            w.at(100);
            QVERIFY(!w.a.store->update("Transaction", "T0", {{"payee", "Edited while off"}}));
            w.at(200);
        }
        w.a.stop();
        std::atomic<bool> saved = false;
        std::atomic<qint64> waitedMs = -1;
        std::shared_ptr<SyncCapture> capture;
        const QString path = w.a.storePath();
        w.a.engineStep = [&](const QString& step) {
            if (step != "attach: reading" || waitedMs >= 0)
                return;
            // The engine waits here for the save: were it holding the write lock, the save would wait
            // out its whole busy timeout (20 s) and fail.
            std::thread saver([&] {
                QElapsedTimer timer;
                timer.start();
                TestStore other(path, capture);
                saved = !other.save({insertEdit("Transaction", "DURING", transaction("-2", "During")),
                                     updateEdit("Transaction", "T0", {{"payee", "During the attach"}})});
                waitedMs = timer.elapsed();
            });
            saver.join();
        };
        w.a.start();
        capture = w.a.engine->capture();
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QVERIFY(saved);
        // Generous: the save itself takes milliseconds; only a save that waited for the lock comes near.
        QVERIFY2(waitedMs < 5000, qPrintable(QString::number(waitedMs)));
        if (reattach) {
            // The baseline stamped the edit made while off; the register keeps the save's later stamp.
            const SyncFolder folder(w.a.shared(), container, "MainStore");
            const auto baselines = folder.baselines();
            const auto newest = std::max_element(baselines.begin(), baselines.end(),
                                                 [](auto& x, auto& y) { return x.sequence < y.sequence; });
            ChangeFileExpectation expected{
                "MainStore",  {}, 2, deviceA, newest->sequence, ChangeFileHeader::Kind::Baseline,
                &testSchema()};
            StoreDescription description;
            QCOMPARE(folder.readDescription(&description), SyncFolder::DescriptionState::Present);
            expected.incarnation = description.incarnation;
            const ChangeFileReading baseline =
                ChangeFile::read(folder.baselinePath(deviceA, newest->sequence), expected);
            QCOMPARE(baseline.status, ChangeFileReading::Status::Ready);
            SyncStamp offEdit;
            for (const SyncChange& change : baseline.changes)
                if (change.cloudId == "T0")
                    offEdit = change.valueStamps.value("payee", change.stamp);
            QCOMPARE(change(baseline, "T0").value("payee").toString(), QString("Edited while off"));
            SyncDatabase registers(w.a.store->database());
            QVERIFY(registers.loadRegister("Transaction", "T0")->stampOf("payee") > offEdit);
        }
        QCOMPARE(describe(w.a.merge()), QString("no error"));
        w.courier.deliver();
        QVERIFY(w.b.seed("DB-B"));
        QVERIFY(w.b.deleteUnusedDefaultCategories());
        QCOMPARE(describe(w.b.attach()), QString("no error"));
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        QVERIFY(w.b.store->object("Transaction", "DURING"));
        QCOMPARE(w.b.store->object("Transaction", "T0")->value("payee").toString(),
                 QString("During the attach"));
        QCOMPARE(w.b.store->count("Transaction"), 51);
        CHECKED(w.settle());
    }

    // A join applies the other computer's baseline in parts, one unit (a transaction with its splits)
    // never cut in two: between parts no lock is held, so a save on another connection goes through
    // at once while the join still has records to apply, and what it saved stays. A baseline of the
    // previous version marks no units: it still applies, whole, in one transaction.
    void saveDuringJoinDoesNotWaitForIt_data() {
        QTest::addColumn<bool>("unitsMarked");
        QTest::newRow("units marked: applied in parts") << true;
        QTest::newRow("previous version's baseline: applied whole") << false;
    }
    void saveDuringJoinDoesNotWaitForIt() {
        QFETCH(bool, unitsMarked);
        constexpr int kTransactions = 300;
        World w;
        w.a.stop();
        w.a.unitsMarked = unitsMarked;
        w.a.start();
        QVERIFY(w.a.seed("DB-A"));
        QList<Edit> edits;
        for (int i = 0; i < kTransactions; ++i) {
            const QString id = QString("T%1").arg(i, 3, 10, QChar('0'));
            const bool split = i % 3 == 0;
            edits.append(insertEdit("Transaction", id, transaction(split ? "-5" : "-1", "Before")));
            if (split) {
                edits.append(insertEdit("Split", id + "-1", {{"amount", "-2"}, {"transaction", id}}));
                edits.append(insertEdit("Split", id + "-2", {{"amount", "-3"}, {"transaction", id}}));
            }
        }
        QVERIFY(!w.a.store->save(edits));
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QCOMPARE(describe(w.a.merge()), QString("no error"));
        w.courier.deliver();

        const QString path = w.b.storePath();
        std::shared_ptr<SyncCapture> capture;
        int parts = 0;
        int halfUnits = 0;
        int presentAtSave = -1;
        bool saved = false;
        w.b.stop();
        w.b.maxRecordsPerPart = 40;
        w.b.engineStep = [&](const QString& step) {
            if (step != "applying: part committed")
                return;
            ++parts;
            TestStore reader(path, nullptr);
            QMap<QString, Decimal> sums;
            for (const auto& [id, values] : reader.objects("Split"))
                sums[values.value("transaction").toString()] += decimalValue(values.value("amount"));
            for (auto it = sums.begin(); it != sums.end(); ++it) {
                const auto owner = reader.object("Transaction", it.key());
                halfUnits += !owner || decimalValue(owner->value("amount")) != it.value();
            }
            if (parts != 1)
                return;
            // Were the join holding the write lock, this save would wait out its busy timeout and fail.
            presentAtSave = reader.count("Transaction");
            std::thread saver([&] {
                TestStore other(path, capture);
                saved =
                    !other.save({insertEdit("Transaction", "DURING", transaction("-2", "During the join")),
                                 updateEdit("Transaction", "T001", {{"payee", "Saved during the join"}})});
            });
            saver.join();
        };
        w.b.start();
        capture = w.b.engine->capture();
        QVERIFY(w.b.seed("DB-B"));
        QVERIFY(w.b.deleteUnusedDefaultCategories());
        QCOMPARE(describe(w.b.attach()), QString("no error"));
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        QCOMPARE(halfUnits, 0);
        if (unitsMarked) {
            QVERIFY2(parts > 2, qPrintable(QString::number(parts)));
            QVERIFY(saved);
            QVERIFY2(presentAtSave > 0 && presentAtSave < kTransactions,
                     qPrintable(QString::number(presentAtSave)));
            QCOMPARE(w.b.store->object("Transaction", "T001")->value("payee").toString(),
                     QString("Saved during the join"));
            QCOMPARE(w.b.store->count("Transaction"), kTransactions + 1);
        } else {
            QCOMPARE(parts, 0);
            QCOMPARE(w.b.store->count("Transaction"), kTransactions);
        }
        QCOMPARE(w.b.store->count("Split"), 2 * (kTransactions / 3));
        CHECKED(w.settle());
    }

    // While a join applies a baseline in parts, the progress tells how far into it the join is, from
    // the records applied out of those the file holds, rather than standing still until its end; and
    // only the part that marks the file applied waits for the disk.
    void progressAndDurabilityOfAJoinInParts() {
        World w;
        QVERIFY(w.a.seed("DB-A"));
        QList<Edit> edits;
        for (int i = 0; i < 200; ++i)
            edits.append(insertEdit("Transaction", QString("T%1").arg(i, 3, 10, QChar('0')),
                                    transaction("-1", "Before")));
        QVERIFY(!w.a.store->save(edits));
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QCOMPARE(describe(w.a.merge()), QString("no error"));
        w.courier.deliver();

        w.b.stop();
        w.b.maxRecordsPerPart = 40;
        w.b.commits = std::make_shared<QList<TestStore::Commit>>();
        QList<double> atParts;
        w.b.engineStep = [&](const QString& step) {
            if (step == "applying: part committed")
                atParts.append(w.b.engine->progress());
        };
        w.b.start();
        QVERIFY(w.b.seed("DB-B"));
        QVERIFY(w.b.deleteUnusedDefaultCategories());
        QCOMPARE(describe(w.b.attach()), QString("no error"));
        QList<double> signalled;
        QObject::connect(w.b.engine.get(), &SyncEngine::progressChanged,
                         [&](double p) { signalled.append(p); });
        w.b.commits->clear(); // the join's own
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        QVERIFY2(atParts.size() >= 4, qPrintable(QString::number(atParts.size())));
        QVERIFY(std::is_sorted(atParts.begin(), atParts.end()));
        QCOMPARE(QSet<double>(atParts.begin(), atParts.end()).size(), atParts.size());
        QVERIFY2(atParts.first() > 0 && atParts.first() < 0.3, qPrintable(QString::number(atParts.first())));
        QVERIFY2(atParts.last() > 0.6 && atParts.last() < 1, qPrintable(QString::number(atParts.last())));
        QVERIFY(std::is_sorted(signalled.begin(), signalled.end()));
        QCOMPARE(signalled.last(), 1.0);

        // The parts of the file need not reach the disk before the join goes on; the commit that marks
        // it applied does, and with it every part before it.
        int light = 0;
        QString applied;
        for (const TestStore::Commit& commit : std::as_const(*w.b.commits)) {
            light += !commit.durable;
            if (commit.applied != applied)
                QVERIFY2(commit.durable, qPrintable(commit.applied));
            applied = commit.applied;
        }
        QVERIFY2(light >= 3, qPrintable(QString::number(light)));
        QVERIFY(w.b.commits->last().durable);
        CHECKED(w.settle());
    }

    void noSharedFolder() {
        QTemporaryDir dir;
        Computer computer(dir.filePath("A"), QString());
        computer.start();
        QCOMPARE(computer.attach()->code, SyncErrorCode::NotConfigured);
        QVERIFY(!computer.engine->isAttached());
        std::optional<Error> listError;
        computer.run([&](auto done) {
            computer.engine->listStoreIdentifiers([&, done](QStringList, std::optional<Error> e) {
                listError = e;
                done(std::nullopt);
            });
        });
        QVERIFY(listError);
        // Removing works offline, so that a reset of all data never waits on the shared folder.
        QVERIFY(!computer.run([&](auto done) { computer.engine->removeStore("MainStore", done); }));
    }

    void unreachableFolderIsNotWorthReporting() {
        World w;
        CHECKED(w.bothJoin());
        QTemporaryDir elsewhere;
        const QString moved = elsewhere.filePath("moved");
        QVERIFY(QDir().rename(w.a.shared(), moved)); // the network share is not mounted
        const auto error = w.a.merge();
        QCOMPARE(error->code, SyncErrorCode::FolderNotReachable);
        QVERIFY(isSyncErrorNotWorthReporting(*error));
        QVERIFY(w.a.engine->isAttached());
        QVERIFY(QDir().rename(moved, w.a.shared()));
        CHECKED(w.settle());
    }

    void journalIsExportedInWholeSaves() {
        World w;
        w.b.stop();
        w.b.maxChangesPerFile = 3;
        w.b.start();
        CHECKED(w.bothJoin());
        // Two saves of five and four changes, with at most three changes asked for per file: each save
        // travels whole, so no computer ever sees a transaction without all of its splits.
        for (int save = 0; save < 2; ++save) {
            const int splits = 4 - save;
            const QString t = QString("T%1").arg(save);
            QList<Edit> edits{insertEdit("Transaction", t, transaction(QString::number(-splits), "Bulk"))};
            for (int i = 0; i < splits; ++i)
                edits.append(insertEdit("Split", QString("S%1-%2").arg(save).arg(i),
                                        {{"amount", "-1"}, {"transaction", t}}));
            QVERIFY(!w.b.store->save(edits));
        }
        QVERIFY(!w.b.processPending());
        const SyncFolder folder(w.b.shared(), container, "MainStore");
        const QList<int64_t> files = folder.changeSequences(w.b.engine->capture()->device());
        QCOMPARE(files.size(), 2);
        // Only the first file reaches A: the first save arrives whole, nothing of the second.
        SyncCourier::Policy holdSecond;
        const QString second = SyncNames::changeFileName(files.last());
        holdSecond.hold = [&](const QString& path) { return path.endsWith(second); };
        w.courier.deliver(holdSecond);
        QCOMPARE(describe(w.a.merge()), QString("no error"));
        QCOMPARE(w.a.store->count("Split"), 4);
        QVERIFY(!w.a.store->object("Transaction", "T1"));
        QCOMPARE(w.a.repairCalls.load(), 0);
        CHECKED(w.settle());
        QCOMPARE(w.a.store->count("Split"), 7);
    }

    // A change saved by an earlier version, whose journal recorded no life for its updates, still
    // travels after the upgrade and counts for the record's life as it stands.
    void journalOfAnEarlierVersionStillExports() {
        World w;
        CHECKED(w.bothJoin());
        w.b.stop();
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(w.b.storePath().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqliteExecute(
                     db, "DROP TABLE sync_journal;"
                         "CREATE TABLE sync_journal(id INTEGER PRIMARY KEY, entity TEXT NOT NULL, "
                         "cloud_id TEXT NOT NULL, operation TEXT NOT NULL, vals TEXT, wall INTEGER NOT "
                         "NULL, counter INTEGER NOT NULL, save_group INTEGER NOT NULL, exported INTEGER);"),
                 SQLITE_OK);
        {
            // Finalized before the connection closes, which would otherwise stay open.
            SqliteStatement pending(
                db, "INSERT INTO sync_journal(entity, cloud_id, operation, vals, wall, counter, "
                    "save_group, exported) VALUES ('Currency', 'EUR', 'update', ?1, ?2, 0, 1, NULL)");
            pending.bind(1, QStringLiteral("{\"rate\":\"0.5\"}"))
                .bind(2, epoch.addSecs(900).toMSecsSinceEpoch());
            QCOMPARE(pending.step(), SQLITE_DONE);
        }
        QCOMPARE(sqliteExecute(db, "UPDATE objects SET vals = '{\"code\":\"EUR\",\"rate\":\"0.5\"}' "
                                   "WHERE entity = 'Currency' AND cloud_id = 'EUR'"),
                 SQLITE_OK);
        sqlite3_close(db);
        w.b.start();
        QCOMPARE(describe(w.b.processPending()), QString("no error"));
        CHECKED(w.settle());
        QCOMPARE(w.a.store->object("Currency", "EUR")->value("rate").toString(), QString("0.5"));
        // Saves from now on record their life.
        w.at(1000);
        QVERIFY(!w.b.store->update("Currency", "EUR", {{"rate", "0.25"}}));
        CHECKED(w.settle());
        QCOMPARE(w.a.store->object("Currency", "EUR")->value("rate").toString(), QString("0.25"));
    }

    // The shared folder may lie where other people of the computer can look (a share, a drive
    // mounted for everyone): what the engine puts there, and its own state, is the owner's alone.
    void filesAndFoldersTheEngineMakesAreTheOwnersAlone() {
        const mode_t earlierMask = ::umask(022); // the usual mask, which alone would leave them readable
        World w;
        w.at(1);
        QVERIFY(w.a.seed("DB-A"));
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QVERIFY(!w.a.store->insert("Transaction", "T", transaction("-3", "From A")));
        QCOMPARE(describe(w.a.processPending()), QString("no error"));
        QCOMPARE(describe(w.a.merge()), QString("no error"));
        ::umask(earlierMask);

        const auto modeOf = [](const QString& path) {
            struct stat info {};
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
        };
        QStringList seen;
        for (const QString& root : {w.a.shared(), w.a.home() + "/SyncState"}) {
            QDirIterator each(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (each.hasNext()) {
                const QString path = each.next();
                if (root.endsWith("SyncState") && each.fileInfo().isDir())
                    continue; // the test made that one
                const mode_t expected = each.fileInfo().isDir() ? 0700 : 0600;
                QVERIFY2(modeOf(path) == expected,
                         qPrintable(QString("%1 is %2").arg(path).arg(modeOf(path), 0, 8)));
                seen.append(each.fileInfo().fileName());
            }
        }
        // The tree of the store, its description, the device record, the baseline (the change file went
        // into a compaction) and the engine's state were all looked at.
        for (const QString& name : {"stores", "MainStore", "changes", "baselines", "devices", "store.json",
                                    "MainStore.syncstate.json"})
            QVERIFY2(seen.contains(name), qPrintable(name));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](const QString& n) { return n.endsWith(".base"); }));
    }

    // Claiming the journal for a change file is a write like a save's: it waits while another
    // connection holds the store, and when the wait runs out it says what SQLite said.
    void claimingTheJournalWaitsForABusyStore_data() {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("released while it waits") << 200 << 20000;
        QTest::newRow("held past its wait") << 2000 << 100;
    }
    void claimingTheJournalWaitsForABusyStore() {
        QFETCH(int, heldMs);
        QFETCH(int, waitMs);
        World w;
        w.at(1);
        QVERIFY(w.a.seed("DB-A"));
        QCOMPARE(describe(w.a.attach()), QString("no error"));
        QVERIFY(!w.a.store->insert("Transaction", "T", transaction("-3", "From A")));
        sqlite3* db = w.a.store->database();
        sqlite3_busy_timeout(db, waitMs);
        SyncDatabase journal(db);
        QVERIFY(journal.countUnclaimedJournal() > 0);

        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(w.a.storePath().toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqliteExecute(other, "BEGIN IMMEDIATE; CREATE TABLE held(x); DROP TABLE held;"), SQLITE_OK);
        std::thread holder([other, heldMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
            sqliteExecute(other, "COMMIT");
        });
        const bool claimed = journal.claimJournal(1, 100);
        const QString message = sqliteMessage(db);
        holder.join();
        sqlite3_close(other);
        sqlite3_busy_timeout(db, 20000);
        if (heldMs < waitMs) {
            QVERIFY2(claimed, qPrintable(message));
            QCOMPARE(journal.countUnclaimedJournal(), 0);
        } else {
            QVERIFY(!claimed);
            QCOMPARE(message, QString("database is locked"));
            QVERIFY(journal.countUnclaimedJournal() > 0);
        }
    }

    void mergingStateAndProgressAreSignalled() {
        World w;
        CHECKED(w.bothJoin());
        QVERIFY(!w.b.store->insert("Transaction", "T", transaction("-3", "From B")));
        QVERIFY(!w.b.processPending());
        w.courier.deliver();
        QList<bool> merging;
        QList<double> progress;
        QObject::connect(w.a.engine.get(), &SyncEngine::mergingChanged, [&](bool m) { merging.append(m); });
        QObject::connect(w.a.engine.get(), &SyncEngine::progressChanged,
                         [&](double p) { progress.append(p); });
        QVERIFY(!w.a.merge());
        QCOMPARE(merging, QList<bool>({true, false}));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QCOMPARE(w.a.saved.last().inserted, QList<SyncObjectKey>({{"Transaction", "T"}}));
    }

    void clockSeenInAMergeOutlivesARestart() {
        // A's clock runs an hour ahead when it edits. B merges that edit (its state file is not rewritten
        // for the clock alone), restarts, and edits the same value afterwards at its own earlier wall
        // time: having seen A's edit, B's is the later one on both computers.
        World w;
        CHECKED(w.bothJoin());
        QVERIFY(!w.a.store->insert("Transaction", "T", transaction("-3", "First")));
        QVERIFY(!w.a.processPending());
        w.courier.deliver();
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        World::at(3600);
        QVERIFY(!w.a.store->update("Transaction", "T", {{"payee", "From A, an hour ahead"}}));
        QVERIFY(!w.a.processPending());
        w.courier.deliver();
        World::at(10);
        QCOMPARE(describe(w.b.merge()), QString("no error"));
        w.b.stop();
        w.b.start();
        QVERIFY(!w.b.store->update("Transaction", "T", {{"payee", "From B, after"}}));
        QVERIFY(!w.b.processPending());
        CHECKED(w.settle());
        QCOMPARE(w.a.store->object("Transaction", "T")->value("payee").toString(), QString("From B, after"));
    }
};

QTEST_GUILESS_MAIN(tst_SyncEngine)
#include "tst_SyncEngine.moc"
