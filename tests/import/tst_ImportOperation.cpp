// The import of another application's files, on its own context: accounts, start balances, categories,
// splits and transfer titles, the date order, and that a failure or an abort leaves the store unchanged.

#include "import/CommitInParts.h"
#include "import/FailingSaves.h"
#include "import/ImportJournal.h"
#include "import/ImportOperation.h"
#include "import/ImportTestSupport.h"
#include "import/MergeFixture.h"
#include "import/OperationFixture.h"
#include "import/QIFReader.h"
#include "model/SplitSet.h"
#include "platform/data/ChangeObserver.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "support/NoMoreFiles.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <optional>

using test::dec;
using test::OperationFixture;
using test::Outcome;

namespace {

Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

const QByteArray kAccountsFile =
    "!Account\nNEveryday\nTBank\n^\n!Type:Bank\n"
    "D15/01/2023\nT1500\nPOpening Balance\nL[Everyday]\n^\n"
    "D16/01/2023\nT-40\nPGrocer\nLFood\n^\n"
    "D17/01/2023\nT-100\nPLandlord\nMJanuary\nSRent\nEbase\n$-80\nSfood\nEfee\n$-15\n^\n"
    "D18/01/2023\nT-40\nL[Cash]\n^\n"
    "!Account\nNVisa\nTCCard\n^\n!Type:CCard\n"
    "D20/01/2023\nT-9\nPCinema\nLFun\n^\n"
    "!Account\nNLoan\nTOth L\n^\n!Type:Oth L\n";

// Fails the first save that deletes a record (a take-back's first part), and lets every other through.
struct FirstDeleteFails : ChangeObserver {
    bool failed = false;
    bool captureChanges(ObjectContext&, const QList<CapturedChange>& changes, Error* error) override {
        if (failed || std::none_of(changes.cbegin(), changes.cend(), [](const CapturedChange& change) {
                return change.operation == CapturedChange::Operation::Delete;
            }))
            return true;
        failed = true;
        if (error)
            *error = Error::make(QStringLiteral("test"), 1, QStringLiteral("the disk is full"));
        return false;
    }
};

} // namespace

class TestImportOperation : public QObject {
    Q_OBJECT
private slots:
    void anAccountsFileBecomesAccountsWithTheirStartBalances() {
        OperationFixture f;
        f.category(QStringLiteral("Food"));
        QVERIFY(f.save());
        const qint64 categoriesBefore = f.storedCategories();
        ImportOperation operation(f.store, f.write("accounts.qif", kAccountsFile));
        operation.setUserSelectedDateFormat(DateOrder::DMY);
        const Outcome outcome = f.run(operation);
        QVERIFY2(outcome.finished, outcome.failed ? outcome.failed->what() : "no outcome");
        QCOMPARE(outcome.finished->accountsAdded.size(), 3);
        QCOMPARE(outcome.finished->numberOfTransactionsAdded, qint64(4));
        QCOMPARE(outcome.progress.last(), (std::pair<qint64, qint64>{0, 0})); // "Saving changes..."
        QVERIFY(outcome.progress.contains(std::pair<qint64, qint64>{5, 5}));
        QVERIFY(outcome.labels.contains(QStringLiteral("Importing Visa...")));

        Account* checking = f.accountNamed(QStringLiteral("Everyday"));
        QVERIFY(checking);
        QCOMPARE(checking->type(), QStringLiteral("checking"));
        // The opening-balance line is the start balance and no transaction.
        QCOMPARE(checking->startBalance(), dec("1500"));
        QCOMPARE(checking->startBalanceDate(), day(2023, 1, 15));
        QCOMPARE(checking->transactions().size(), 3);
        QCOMPARE(f.accountNamed(QStringLiteral("Visa"))->type(), QStringLiteral("credit_card"));
        // Without an opening balance: the day before the earliest transaction, or before today.
        QCOMPARE(f.accountNamed(QStringLiteral("Visa"))->startBalanceDate(), day(2023, 1, 19));
        QCOMPARE(f.accountNamed(QStringLiteral("Loan"))->type(), QStringLiteral("other"));
        QCOMPARE(f.accountNamed(QStringLiteral("Loan"))->startBalanceDate(), day(2023, 1, 19));

        for (const Transaction* transaction : checking->transactions()) {
            if (transaction->title() == QLatin1String("Landlord")) {
                // Two split groups with memos, and what they leave of the line's amount without category.
                QCOMPARE(test::FixtureStore::notation(transaction->splits()),
                         QStringLiteral("Rent:-80,Food:-15,-:-5"));
                QCOMPARE(transaction->notes(), QStringLiteral("January / base / fee"));
            } else if (transaction->amount() == dec("-40") &&
                       transaction->title() != QLatin1String("Grocer")) {
                QCOMPARE(transaction->title(), QStringLiteral("To Cash"));
                QCOMPARE(transaction->splits().first().category()->name(), QStringLiteral("Transfer"));
            }
        }
        // "food" finds the existing Food; Rent, Fun and Transfer are new.
        QCOMPARE(f.storedCategories(), categoriesBefore + 3);
        QCOMPARE(outcome.finished->categoriesAdded.size(), 3);
    }

    void aTransactionsOnlyFileGoesIntoTheTargetAccount() {
        OperationFixture f;
        QVERIFY(f.save());
        const QString file = f.write(
            "only.qif", "\n\n!Type:Bank\nD01/31/2023\nT-5\nPShop\nC*\n^\nD02/01/2023\nT-6\nPShop\n^\n");
        ImportOperation operation(f.store, file);
        operation.setTargetAccountID(f.account->objectID());
        const Outcome outcome = f.run(operation);
        QVERIFY2(outcome.finished, outcome.failed ? outcome.failed->what() : "no outcome");
        QCOMPARE(outcome.labels.value(0), QStringLiteral("Importing 2 transactions..."));
        QCOMPARE(f.account->transactions().size(), 2);
        QCOMPARE(f.storedTransactions(), qint64(2));
        // A line not cleared in the file stays flagged for review.
        int flagged = 0;
        for (const Transaction* transaction : f.account->transactions())
            flagged += transaction->isFlagged() ? 1 : 0;
        QCOMPARE(flagged, 1);
    }

    void theDateOrderIsGuessedOrAsked_data() {
        QTest::addColumn<QByteArray>("dates");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("ownExport"); // written line for line as this program's export writes
        QTest::addColumn<QString>("accountOrder");
        QTest::addColumn<QString>("reason"); // empty: imported
        QTest::addColumn<QString>("dateFormat");
        const QByteArray firsts("01/02/2023,01/03/2023,01/04/2023");
        QTest::newRow("certain") << QByteArray("31/01/2023,01/02/2023") << false << "en_US" << false << ""
                                 << ""
                                 << "";
        QTest::newRow("certain, asked")
            << QByteArray("31/01/2023,01/02/2023") << true << "en_US" << false << ""
            << "AskForDateFormat"
            << "DMY";
        QTest::newRow("two orders read, month-first region") << firsts << false << "en_US" << false << ""
                                                             << "AskForDateFormat"
                                                             << "MDY";
        QTest::newRow("two orders read, day-first region") << firsts << false << "de_DE" << false << ""
                                                           << "AskForDateFormat"
                                                           << "DMY";
        QTest::newRow("two orders read, nothing counted")
            << QByteArray("01/02/2023,03/04/2023") << false << "en_GB" << false << ""
            << "AskForDateFormat"
            << "DMY";
        QTest::newRow("two orders read, our own export") << firsts << false << "en_US" << true << ""
                                                         << "AskForDateFormat"
                                                         << "DMY";
        QTest::newRow("two orders read, a year-first region counts")
            << firsts << false << "ja_JP" << false << ""
            << "AskForDateFormat"
            << "MDY";
        QTest::newRow("two orders read, the account's order") << firsts << false << "en_US" << false << "DMY"
                                                              << "AskForDateFormat"
                                                              << "DMY";
        QTest::newRow("no order reads every date")
            << QByteArray("31/01/2023,01/31/2023") << false << "en_US" << false << ""
            << "DateFormatCannotBeDetermined"
            << "";
    }
    void theDateOrderIsGuessedOrAsked() {
        QFETCH(QByteArray, dates);
        QFETCH(bool, ask);
        QFETCH(QString, region);
        QFETCH(bool, ownExport);
        QFETCH(QString, accountOrder);
        QFETCH(QString, reason);
        QFETCH(QString, dateFormat);
        OperationFixture f;
        f.seams.setLocale(region);
        f.account->setQifDateOrder(accountOrder);
        QVERIFY(f.save());
        QByteArray text = "!Type:Bank\n";
        for (const QByteArray& date : dates.split(','))
            text += "D" + date + (ownExport ? "\nT-1\nPA\n^\n" : "\nT-1.00\nPA\n^\n");
        ImportOperation operation(f.store, f.write("dates.qif", text));
        operation.setTargetAccountID(f.account->objectID());
        operation.setShouldAskForDateFormat(ask);
        const Outcome outcome = f.run(operation);
        if (reason.isEmpty()) {
            QVERIFY(outcome.finished);
            return;
        }
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.failed->name(), QStringLiteral("DateFormatException"));
        QCOMPARE(outcome.failed->reason(), reason);
        QCOMPARE(outcome.failed->userInfo().value(QStringLiteral("dateFormat")).toString(), dateFormat);
        QCOMPARE(f.storedTransactions(), qint64(0));
    }

    // A date that does not read on a later line: the lines before it are not stored, and the retry with
    // another order stores each line once.
    void aFailurePartWayLeavesNothingAndARetryAddsEachLineOnce() {
        OperationFixture f;
        QVERIFY(f.save());
        const QString file = f.write(
            "late.qif",
            "!Type:Bank\nD01/02/2023\nT-1\nPA\nLNew\n^\nD01/03/2023\nT-2\nPB\n^\nD31/12/2023\nT-3\nPC\n^\n");
        const qint64 categories = f.storedCategories();
        {
            ImportOperation operation(f.store, file);
            operation.setTargetAccountID(f.account->objectID());
            operation.setUserSelectedDateFormat(DateOrder::MDY);
            const Outcome outcome = f.run(operation);
            QVERIFY(outcome.failed);
            QCOMPARE(outcome.failed->reason(), ParsingFailedWithSelectedDateFormat);
            QCOMPARE(outcome.failed->userInfo().value(QStringLiteral("sampleText")).toString(),
                     QStringLiteral("31/12/2023"));
        }
        QCOMPARE(f.storedTransactions(), qint64(0));
        QCOMPARE(f.storedCategories(), categories);
        ImportOperation retry(f.store, file);
        retry.setTargetAccountID(f.account->objectID());
        retry.setUserSelectedDateFormat(DateOrder::DMY);
        QVERIFY(f.run(retry).finished);
        QCOMPARE(f.storedTransactions(), qint64(3));
        QCOMPARE(f.storedCategories(), categories + 1);
    }

    // Many lines are saved in parts as they go; an end before the end takes the parts back out, the
    // category made on the way included.
    void anImportStoppedAfterSavedPartsLeavesTheStoreAsItWas_data() {
        QTest::addColumn<bool>("abortAtFirstPart"); // else: a date late in the file does not read
        QTest::newRow("a failure") << false;
        QTest::newRow("abort") << true;
    }
    void anImportStoppedAfterSavedPartsLeavesTheStoreAsItWas() {
        QFETCH(bool, abortAtFirstPart);
        OperationFixture f;
        f.account->setStartBalance(dec("10"));
        QVERIFY(f.save());
        QByteArray text = "!Type:Bank\nD01/02/2023\nT-1\nPA\nLNew\n^\n";
        // More lines than the largest part holds, so that a part is saved before the end however fast
        // the machine writes.
        for (int line = 0; line <= CommitInParts::kLargestPart; ++line)
            text += "D01/03/2023\nT-2\nPB\n^\n";
        text += "D31/12/2023\nT-3\nPC\n^\n";
        const qint64 categories = f.storedCategories();
        int parts = 0;
        ImportOperation operation(f.store, f.write("parts.qif", text));
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification& saved) {
            if (saved.context != f.context.get() && !saved.inserted.isEmpty() && ++parts == 1 &&
                abortAtFirstPart)
                operation.abort();
        });
        operation.setTargetAccountID(f.account->objectID());
        operation.setUserSelectedDateFormat(DateOrder::MDY);
        const Outcome outcome = f.run(operation);
        f.store->removeSaveListener(listener);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.failed->name(),
                 abortAtFirstPart ? QStringLiteral("Abort") : QStringLiteral("DateFormatException"));
        QVERIFY2(parts >= 1, "no part was saved before the end");
        QCOMPARE(f.storedTransactions(), qint64(0));
        QCOMPARE(f.storedCategories(), categories);
        QCOMPARE(
            static_cast<Account*>(f.freshContext()->existingObject(f.account->objectID()))->startBalance(),
            dec("10"));
    }

    // The import is done only once its last part is on the disk: when the store's log cannot be opened
    // to be flushed after the last part, the import reports that it could not save, and takes its lines
    // back out. The note went with the last part: the take-back notes itself again, so that one that
    // stops half-way (here its first part fails) is finished at the next start.
    void anImportWhoseLogCannotBeFlushedIsNotReportedDone_data() {
        QTest::addColumn<bool>("takeBackFails");
        QTest::newRow("taken back") << false;
        QTest::newRow("the take-back fails") << true;
    }
    void anImportWhoseLogCannotBeFlushedIsNotReportedDone() {
        QFETCH(bool, takeBackFails);
        if (!test::NoMoreFiles::worksInThisBuild())
            QSKIP("the sanitizers need descriptors of their own");
        OperationFixture f;
        auto failing = std::make_shared<FirstDeleteFails>();
        if (takeBackFails)
            f.store->setChangeObserver(failing);
        QVERIFY(f.save());
        ImportOperation operation(f.store,
                                  f.write("unflushed.qif", "!Type:Bank\nD01/02/2023\nT-1\nPA\nLNew\n^\n"
                                                           "D01/03/2023\nT-2\nPB\n^\n"));
        operation.setTargetAccountID(f.account->objectID());
        operation.setUserSelectedDateFormat(DateOrder::MDY);
        const qint64 categories = f.storedCategories();
        // From the import's first part on, no file opens: the store's own files are open by then.
        std::optional<test::NoMoreFiles> noMoreFiles;
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification& saved) {
            if (saved.context != f.context.get() && !saved.inserted.isEmpty() && !noMoreFiles)
                noMoreFiles.emplace();
        });
        const Outcome outcome = f.run(operation);
        f.store->removeSaveListener(listener);
        QVERIFY(noMoreFiles && noMoreFiles->active());
        noMoreFiles.reset();
        f.store->setChangeObserver(nullptr);
        QVERIFY(!outcome.finished);
        QVERIFY(outcome.saveFailed);
        QCOMPARE(failing->failed, takeBackFails);
        // The next start.
        QStringList names;
        Error error;
        QVERIFY(ImportJournal::takeBackUnfinished(*f.store, names, error));
        QCOMPARE(names, takeBackFails ? QStringList{QStringLiteral("unflushed.qif")} : QStringList());
        QCOMPARE(f.storedTransactions(), qint64(0));
        QCOMPARE(f.storedCategories(), categories);
    }

    // A take-back that fails in the running process leaves its note; the next import takes it back before
    // it reads the account, so the account is empty again and takes the file's opening balance, and the
    // next start finds nothing more to take back.
    void theNextImportFirstTakesBackWhatAFailedTakeBackLeft() {
        OperationFixture f;
        QVERIFY(f.save());
        QByteArray text = "!Type:Bank\nD01/01/2023\nT500\nPOpening Balance\nL[Checking]\n^\n";
        // More lines than the largest part holds: the second part fails, then its take-back's first.
        for (int line = 0; line <= CommitInParts::kLargestPart; ++line)
            text += "D01/03/2023\nT-2\nPB\n^\n";
        const QString file = f.write("opening.qif", text);
        const auto importFile = [&] {
            ImportOperation operation(f.store, file);
            operation.setTargetAccountID(f.account->objectID());
            operation.setUserSelectedDateFormat(DateOrder::MDY);
            return f.run(operation);
        };
        auto failing = std::make_shared<test::FailingSaves>();
        failing->failAt = 2;
        failing->failing = 2;
        f.store->setChangeObserver(failing);
        QVERIFY(importFile().saveFailed);
        f.store->setChangeObserver(nullptr);
        QVERIFY(f.storedTransactions() > 0);

        QVERIFY(importFile().finished);
        QStringList names;
        Error error;
        QVERIFY(ImportJournal::takeBackUnfinished(*f.store, names, error));
        QVERIFY(names.isEmpty());
        QCOMPARE(f.storedTransactions(), qint64(CommitInParts::kLargestPart + 1));
        QCOMPARE(
            static_cast<Account*>(f.freshContext()->existingObject(f.account->objectID()))->startBalance(),
            dec("500"));
    }

    // An abort late in a large import: thousands of saved records (accounts, transactions with their split
    // sets and splits, categories) are taken back whole, every table holds what it held before; the
    // operation says at once that it stops, then the bar goes back to nothing before it fails.
    void anAbortLateInALargeImportTakesBackEverySavedRecord() {
        OperationFixture f;
        QVERIFY(f.save());
        QByteArray text;
        for (const char* account : {"Everyday", "Savings"}) {
            text += QByteArray("!Account\nN") + account + "\nTBank\n^\n!Type:Bank\n";
            // Lines enough that however large the parts are, one ends before the abort's point and the
            // abort comes before the last.
            for (int line = 0; line < CommitInParts::kLargestPart; ++line) {
                text += "D" + QByteArray::number(1 + line % 28) + "/01/2023\nT-10\nPPayee " +
                        QByteArray::number(line % 50) + "\n";
                if (line % 5 == 0)
                    text += "SFood " + QByteArray::number(line % 9) + "\n$-6\nSHome\n$-4\n";
                else if (line % 7 == 0)
                    text += "L[Cash]\n";
                else
                    text += "LCategory " + QByteArray::number(line % 30) + "\n";
                text += "^\n";
            }
        }
        const auto rowsOfEveryTable = [&f] {
            QMap<QString, qint64> rows;
            const std::unique_ptr<ObjectContext> fresh = f.freshContext();
            for (const EntityDescription& entity : f.store->model().entities())
                rows.insert(entity.name, fresh->countForFetchRequest(FetchRequest::forEntity(entity.name)));
            return rows;
        };
        const QMap<QString, qint64> before = rowsOfEveryTable();
        ImportOperation operation(f.store, f.write("large.qif", text));
        operation.setUserSelectedDateFormat(DateOrder::DMY);
        qint64 savedTransactions = 0;
        const quint64 listener = f.store->addSaveListener([&](const SaveNotification& saved) {
            if (saved.context == f.context.get())
                return;
            for (const ObjectID& id : saved.inserted)
                if (id.entityName() == Transaction::entityName() && ++savedTransactions == 6000)
                    operation.abort();
        });
        QStringList answers;
        connect(&operation, &ImportOperation::stopping, this,
                [&] { answers.append(QStringLiteral("stopping")); });
        connect(&operation, &ImportOperation::failed, this,
                [&] { answers.append(QStringLiteral("failed")); });
        const Outcome outcome = f.run(operation);
        f.store->removeSaveListener(listener);
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.failed->name(), QStringLiteral("Abort"));
        QVERIFY2(savedTransactions >= 6000, "the abort came before 6000 transactions were saved");
        QCOMPARE(answers, (QStringList{QStringLiteral("stopping"), QStringLiteral("failed")}));
        QCOMPARE(outcome.labels.last(), QStringLiteral("Cancelling..."));
        QVERIFY(!outcome.progress.isEmpty());
        QCOMPARE(outcome.progress.last().first, qint64(0));
        QCOMPARE(rowsOfEveryTable(), before);
    }

    void abortStopsAtTheNextLineAndSavesNothing() {
        OperationFixture f;
        QVERIFY(f.save());
        QByteArray text = "!Type:Bank\n";
        for (int line = 0; line < 2000; ++line)
            text += "D31/01/2023\nT-1\nPA\n^\n";
        auto operation = std::make_unique<ImportOperation>(f.store, f.write("many.qif", text));
        operation->setTargetAccountID(f.account->objectID());
        QStringList ends;
        connect(operation.get(), &ImportOperation::failed, this,
                [&](const ImportException& exception) { ends.append(exception.name()); });
        connect(operation.get(), &ImportOperation::finished, this,
                [&] { ends.append(QStringLiteral("finished")); });
        operation->abort();
        operation->start();
        QTRY_COMPARE(ends.size(), 1);
        QCOMPARE(ends.first(), QStringLiteral("Abort"));
        QCOMPARE(f.storedTransactions(), qint64(0));
    }

    // A file that creates nothing still ends, without a save to wait for.
    void anImportThatCreatesNothingFinishes() {
        OperationFixture f;
        QVERIFY(f.save());
        ImportOperation operation(f.store, f.write("empty.qif", "!Type:Bank\n"));
        operation.setTargetAccountID(f.account->objectID());
        const Outcome outcome = f.run(operation);
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.finished->notification);
        QCOMPARE(outcome.finished->numberOfTransactionsAdded, qint64(0));
    }

    void aCSVAccountDictionaryGoesThroughTheSameOperation() {
        OperationFixture f;
        QVERIFY(f.save());
        AccountDictionary csv;
        AccountLine line;
        line.dateString = QStringLiteral("2023-01-05");
        line.amount = dec("-3.50");
        line.payee = QStringLiteral("Coffee");
        line.splits = {SplitRecord{QStringLiteral("Food"), std::nullopt, std::nullopt}};
        csv.transactions = {line};
        ImportOperation operation(f.store, csv);
        operation.setTargetAccountID(f.account->objectID());
        QVERIFY(f.run(operation).finished);
        QCOMPARE(f.account->transactions().size(), 1);
        const Transaction* made = f.account->transactions().first();
        QCOMPARE(made->date(), day(2023, 1, 5));
        QCOMPARE(made->splits().first().category()->name(), QStringLiteral("Food"));
        QVERIFY(!made->isFlagged());
    }

    void titlesOfTransferSplits_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QString>("title"); // empty: none
        QTest::newRow("out") << QStringList{"[Cash]"} << QStringList{"-40"} << "To Cash";
        QTest::newRow("in") << QStringList{"[Cash]"} << QStringList{"40"} << "From Cash";
        QTest::newRow("even") << QStringList{"[Cash]", "[Cash]"} << QStringList{"-40", "40"} << "Cash";
        QTest::newRow("two accounts")
            << QStringList{"[Cash]", "[Brokerage]"} << QStringList{"-50", "50"} << "Brokerage and Cash";
        QTest::newRow("not all transfers") << QStringList{"[Cash]", "Food"} << QStringList{"-1", "-2"} << "";
    }
    void titlesOfTransferSplits() {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, amounts);
        QFETCH(QString, title);
        QList<SplitRecord> splits;
        for (int index = 0; index < categories.size(); ++index)
            splits.append(
                SplitRecord{categories.at(index), dec(qPrintable(amounts.at(index))), std::nullopt});
        QCOMPARE(ImportOperation::titleFromTransferSplits(splits).value_or(QString()), title);
    }
};

QTEST_GUILESS_MAIN(TestImportOperation)
#include "tst_ImportOperation.moc"
