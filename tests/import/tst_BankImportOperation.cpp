// The background merges of bank lines, a bank file's and a bank-sync pull's, save in parts as they go,
// and a merge that ends before its end (Cancel, a part that cannot be saved) takes its saved parts back
// out: the store then holds what it held before, the pending transaction it had matched and a first
// import's start balance included. Each case reads the store back on a context of its own.

#include "import/BankImportOperation.h"
#include "import/FailingSaves.h"
#include "import/ImportJournal.h"
#include "import/MergeFixture.h"
#include "import/banksync/BankSyncPullOperation.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QJsonArray>
#include <QtTest>

using test::day;
using test::dec;

namespace {

// A store of one account with a start balance, one cleared transaction and one pending transaction that
// the file's first line matches; the file's other lines are new.
struct Importing : test::MergeFixture {
    static constexpr int kLines = 3000;
    Transaction* pendingOne = nullptr;

    Importing() {
        account->setStartBalance(dec("100"));
        transaction(day(2022, 12, 1), "-5", QStringLiteral("Earlier"));
        pendingOne = pending(day(2023, 1, 2), "-7.25", QStringLiteral("Mine"));
        QVERIFY(save());
    }
    ActivityDictionary file() const {
        QList<ActivityLine> lines{test::ofxLine(day(2023, 1, 2), "-7.25", QStringLiteral("BAKERY"))};
        for (int i = 1; i < kLines; ++i)
            lines.append(test::ofxLine(day(2023, 1, 3).daysLater_DL(i % 15), "-1.00",
                                       QStringLiteral("SHOP %1").arg(i), QStringLiteral("fit-%1").arg(i)));
        return test::ofxFile(lines, "5000");
    }

    // What the store holds, on a context that never saw the merge.
    struct Saved {
        qint64 transactions = 0;
        Decimal startBalance;
        QVariantList pendingFields;
        bool operator==(const Saved&) const = default;
    };
    Saved saved() const {
        std::unique_ptr<ObjectContext> reader = freshContext();
        Saved state;
        state.transactions = Transaction::countInContext(*reader);
        auto* stored = static_cast<Account*>(reader->existingObject(account->objectID()));
        state.startBalance = stored->startBalance();
        auto* matched = static_cast<Transaction*>(reader->existingObject(pendingOne->objectID()));
        for (const char* key : {"title", "isFlagged", "ofxAmount", "ofxTitle", "checkNumber"})
            state.pendingFields.append(matched->valueForKey(QString::fromLatin1(key)));
        return state;
    }
};

// Runs the merge on this thread and delivers what it posted: its result when it finished.
std::optional<BankImportResult> finishedMerge(BankImportOperation& operation) {
    std::optional<BankImportResult> finished;
    QObject::connect(&operation, &BankImportOperation::finished,
                     [&](const BankImportResult& result) { finished = result; });
    operation.import();
    QCoreApplication::processEvents();
    return finished;
}

// A merge whose second part fails, and the first part of its take-back too: its first part stays saved,
// with its note. The window's context takes in what was saved; `capture` stays the store's observer.
SaveNotification leaveATakeBackUnfinished(Importing& f, const std::shared_ptr<test::FailingSaves>& capture) {
    capture->calls = 0;
    capture->failAt = 2;
    capture->failing = 2;
    f.store->setChangeObserver(capture);
    std::optional<SaveNotification> leftOver;
    BankImportOperation operation(f.store, f.account->objectID(), f.file());
    QObject::connect(&operation, &BankImportOperation::saveFailed,
                     [&](const QString&, const std::optional<SaveNotification>& partSaved) {
                         leftOver = partSaved.value_or(SaveNotification());
                     });
    QTest::ignoreMessage(QtWarningMsg, "WARNING: the imported bank lines could not be saved");
    QTest::ignoreMessage(QtWarningMsg, "WARNING: the saved parts of stopped work could not be taken back");
    operation.import();
    QCoreApplication::processEvents();
    if (!leftOver || leftOver->inserted.isEmpty())
        qFatal("the merge left nothing saved");
    f.context->mergeChangesFromSave(*leftOver);
    return *leftOver;
}

} // namespace

class tst_BankImportOperation : public QObject {
    Q_OBJECT
private slots:
    void aMergeIsSavedInPartsAndTakenInWhole() {
        Importing f;
        int saves = 0;
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification&) { ++saves; });
        BankImportOperation operation(f.store, f.account->objectID(), f.file());
        const std::optional<BankImportResult> finished = finishedMerge(operation);
        f.store->removeSaveListener(listener);
        QVERIFY(finished);
        const BankImportResult& result = *finished;
        QCOMPARE(result.counts.matched, 1);
        QCOMPARE(result.counts.added, Importing::kLines - 1);
        QVERIFY2(saves > 1, qPrintable(QString::number(saves)));
        // One notification for the main context holds every part's records.
        QVERIFY(result.notification);
        QCOMPARE(result.notification->inserted.size() >= Importing::kLines - 1, true);
        QVERIFY(result.notification->updated.contains(f.pendingOne->objectID()));
        f.context->mergeChangesFromSave(*result.notification);
        QCOMPARE(f.transactionCount(), qint64(Importing::kLines + 1));
        QCOMPARE(f.pendingOne->ofxTitle(), QStringLiteral("BAKERY"));
        QCOMPARE(f.saved().transactions, qint64(Importing::kLines + 1));
    }

    void aMergeStoppedAfterItsFirstPartLeavesTheStoreAsItWas() {
        Importing f;
        const Importing::Saved before = f.saved();
        BankImportOperation operation(f.store, f.account->objectID(), f.file());
        // The person's Cancel arrives as soon as a part is in the store.
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification& saved) {
            if (!saved.inserted.isEmpty())
                operation.abort();
        });
        QStringList failed;
        connect(&operation, &BankImportOperation::failed, this,
                [&](const ImportException& exception) { failed.append(exception.name()); });
        operation.import();
        f.store->removeSaveListener(listener);
        QTRY_COMPARE(failed, QStringList{QStringLiteral("Abort")});
        QCOMPARE(f.saved(), before);
    }

    void aPartThatCannotBeSavedTakesTheEarlierPartsBack_data() {
        QTest::addColumn<int>("failAt");
        QTest::newRow("the first part") << 1;
        QTest::newRow("a later part") << 3;
    }
    void aPartThatCannotBeSavedTakesTheEarlierPartsBack() {
        QFETCH(int, failAt);
        Importing f;
        const Importing::Saved before = f.saved();
        auto capture = std::make_shared<test::FailingSaves>();
        capture->failAt = failAt;
        f.store->setChangeObserver(capture);
        BankImportOperation operation(f.store, f.account->objectID(), f.file());
        QStringList notSaved;
        bool partLeft = false;
        connect(&operation, &BankImportOperation::saveFailed, this,
                [&](const QString& message, const std::optional<SaveNotification>& partSaved) {
                    notSaved.append(message);
                    partLeft = partSaved.has_value();
                });
        QTest::ignoreMessage(QtWarningMsg, "WARNING: the imported bank lines could not be saved");
        operation.import();
        f.store->setChangeObserver(nullptr);
        QTRY_COMPARE(notSaved, QStringList{QStringLiteral("An error occurred while saving imported data.")});
        QVERIFY(!partLeft);
        QCOMPARE(f.saved(), before);
    }

    // A take-back that fails in the running process leaves its note. The next import takes it back
    // before it begins, or is refused while it cannot: the same file imported again is whole, and the
    // take-back at the next start finds nothing more to take.
    void theNextImportFirstTakesBackWhatAFailedTakeBackLeft() {
        Importing f;
        const Importing::Saved before = f.saved();
        auto capture = std::make_shared<test::FailingSaves>();
        const SaveNotification leftOver = leaveATakeBackUnfinished(f, capture);
        const Importing::Saved partial = f.saved();
        QVERIFY(partial.transactions > before.transactions);

        // While the earlier import cannot be taken back, the next one is refused and saves nothing.
        capture->calls = 0;
        capture->failAt = 1;
        capture->failing = 1;
        QString refusal;
        {
            BankImportOperation operation(f.store, f.account->objectID(), f.file());
            connect(&operation, &BankImportOperation::saveFailed, this,
                    [&](const QString& message) { refusal = message; });
            QTest::ignoreMessage(
                QtWarningMsg,
                "WARNING: an earlier import could not be taken back; the next one is not begun");
            operation.import();
            QTRY_VERIFY(!refusal.isEmpty());
        }
        QCOMPARE(refusal, ImportJournal::earlierImportNotTakenBackMessage());
        QCOMPARE(f.saved(), partial);

        f.store->setChangeObserver(nullptr);
        BankImportOperation again(f.store, f.account->objectID(), f.file());
        SaveNotification takenBack;
        connect(&again, &BankImportOperation::earlierImportTakenBack, this,
                [&](const SaveNotification& notification) { takenBack = notification; });
        const std::optional<BankImportResult> finished = finishedMerge(again);
        QVERIFY(finished);
        QCOMPARE(finished->counts.matched, 1);
        QCOMPARE(finished->counts.added, Importing::kLines - 1);
        // The window is told of every line taken back.
        for (const ObjectID& id : leftOver.inserted)
            QVERIFY(takenBack.deleted.contains(id));

        QStringList names;
        Error error;
        QVERIFY(ImportJournal::takeBackUnfinished(*f.store, names, error));
        QVERIFY(names.isEmpty());
        const Importing::Saved after = f.saved();
        QCOMPARE(after.transactions, before.transactions + Importing::kLines - 1);
        QCOMPARE(after.startBalance, before.startBalance);
    }

    // A pull too takes back first what a failed take-back left, and gives it to the window with its own.
    void aPullFirstTakesBackWhatAFailedTakeBackLeft() {
        Importing f;
        f.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        QVERIFY(f.save());
        const Importing::Saved before = f.saved();
        const SaveNotification leftOver = leaveATakeBackUnfinished(f, std::make_shared<test::FailingSaves>());
        f.store->setChangeObserver(nullptr);
        QJsonArray lines;
        for (int i = 0; i < 5; ++i)
            lines.append(QJsonObject{{"amount", "3.00"}, {"date", "2023-01-07"}, {"name", "KIOSK"}});
        BankSyncPullOperation operation(f.store,
                                        QJsonObject{{"plaid-1", QJsonObject{{"transactions", lines}}}});
        std::optional<SaveNotification> saved;
        QString failure = QStringLiteral("not finished");
        connect(&operation, &BankSyncPullOperation::finished, this,
                [&](const BankSyncPullResult&, const std::optional<SaveNotification>& notification,
                    const QString& reason) {
                    failure = reason;
                    saved = notification;
                });
        operation.merge();
        QTRY_VERIFY(failure.isEmpty());
        QVERIFY(saved);
        for (const ObjectID& id : leftOver.inserted)
            QVERIFY(saved->deleted.contains(id));
        QStringList names;
        Error error;
        QVERIFY(ImportJournal::takeBackUnfinished(*f.store, names, error));
        QVERIFY(names.isEmpty());
        QCOMPARE(f.saved().transactions, before.transactions + 5);
    }

    // A running import's note is its own: another import beginning meanwhile leaves it alone.
    void anImportBeginningMeanwhileLeavesARunningImportsNote() {
        Importing f;
        const Importing::Saved before = f.saved();
        BankImportOperation operation(f.store, f.account->objectID(), f.file());
        std::optional<QStringList> takenBackMeanwhile;
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification& saved) {
            if (saved.inserted.isEmpty() || takenBackMeanwhile)
                return;
            QStringList names;
            Error error;
            QVERIFY(ImportJournal::takeBackUnfinished(*f.store, names, error));
            takenBackMeanwhile = names;
        });
        const bool finished = finishedMerge(operation).has_value();
        f.store->removeSaveListener(listener);
        QVERIFY(finished);
        QVERIFY(takenBackMeanwhile);
        QCOMPARE(*takenBackMeanwhile, QStringList());
        QCOMPARE(f.saved().transactions, before.transactions + Importing::kLines - 1);
    }

    void aPullThatCannotSaveAPartIsTakenBackWhole_data() {
        QTest::addColumn<int>("failAt"); // 0: no failure
        QTest::newRow("saved") << 0;
        // The second save is always a part: the first holds 64 lines, the second at most four times as
        // many, fewer than the first account's lines, whose last ones the merge saves itself.
        QTest::newRow("the second part fails") << 2;
    }
    void aPullThatCannotSaveAPartIsTakenBackWhole() {
        QFETCH(int, failAt);
        Importing f;
        f.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        Account* empty = f.newAccount(QStringLiteral("New"));
        empty->setPlaidAccountID(QStringLiteral("plaid-2"));
        QVERIFY(f.save());
        const Importing::Saved before = f.saved();
        // Later lines for the account, the pending one matched first; a first import of the empty one.
        QJsonArray later{QJsonObject{{"amount", "7.25"}, {"date", "2023-01-02"}, {"name", "BAKERY"}}};
        QJsonArray first;
        for (int i = 0; i < 600; ++i) {
            later.append(QJsonObject{{"amount", "1.00"}, {"date", "2023-01-05"}, {"name", "SHOP"}});
            first.append(QJsonObject{{"amount", "2.00"}, {"date", "2023-01-06"}, {"name", "KIOSK"}});
        }
        const QJsonObject reply{
            {"plaid-1", QJsonObject{{"transactions", later}}},
            {"plaid-2",
             QJsonObject{{"transactions", first}, {"is_initial_import", true}, {"balance", "50"}}}};
        auto capture = std::make_shared<test::FailingSaves>();
        capture->failAt = failAt;
        f.store->setChangeObserver(capture);
        int saves = 0;
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification&) { ++saves; });
        BankSyncPullOperation operation(f.store, reply);
        QString failure;
        std::optional<SaveNotification> saved;
        bool ended = false;
        connect(&operation, &BankSyncPullOperation::finished, this,
                [&](const BankSyncPullResult&, const std::optional<SaveNotification>& notification,
                    const QString& reason) {
                    ended = true;
                    failure = reason;
                    saved = notification;
                });
        if (failAt > 0)
            QTest::ignoreMessage(QtWarningMsg, "WARNING: the bank-sync lines could not be saved");
        operation.merge();
        f.store->removeSaveListener(listener);
        f.store->setChangeObserver(nullptr);
        QTRY_VERIFY(ended);
        std::unique_ptr<ObjectContext> reader = f.freshContext();
        auto* stored = static_cast<Account*>(reader->existingObject(empty->objectID()));
        if (failAt == 0) {
            QVERIFY(failure.isEmpty());
            QVERIFY2(saves > 2, qPrintable(QString::number(saves)));
            QVERIFY(saved);
            QCOMPARE(Transaction::countInContext(*reader), before.transactions + 1200);
            QCOMPARE(stored->startBalance(), test::dec("1250")); // 50 + 600 x 2.00 out
            return;
        }
        QCOMPARE(failure, QStringLiteral("The lines from your bank could not be saved; none of this pull was "
                                         "imported."));
        QVERIFY(!saved);
        QCOMPARE(f.saved(), before);
        QCOMPARE(stored->startBalance(), Decimal());
    }
};

QTEST_GUILESS_MAIN(tst_BankImportOperation)
#include "tst_BankImportOperation.moc"
