// Imports killed with SIGKILL at moments spread over their run, each in a process of its own, as a
// person's copy of the application is killed: the store opened afterwards in a fresh process holds each
// import whole or not at all, its account's balance agrees with its lines, the person is told of every
// import taken back, and importing the same file again then gives exactly the file's lines.
//
// The program runs itself as the importer and as the checker. Options (before Qt Test's own):
//   --rounds N   killed rounds per road (default 6); --lines N   lines per file (default 3000)
// Each road prints its counts; a run of 100 rounds per road: `QTEST_FUNCTION_TIMEOUT=5400000
// import_tst_KilledImport --rounds 100 --lines 10000 killedImportIsWholeOrAbsent`.

#include "import/BankImportOperation.h"
#include "import/CommitInParts.h"
#include "import/ImportJournal.h"
#include "import/ImportOperation.h"
#include "import/OFXReader.h"
#include "import/PartsTakeBack.h"
#include "import/banksync/BankSyncPullOperation.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "store/CoreDataController.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Main overwrites both values from the command line, with 1 as the floor. Child processes do not
// read these variables; the parent passes the line count to them as an argument, so importer,
// checker and test files agree on it.
int roundsPerRoad = 6;
int linesPerFile = 3000;

// Each road imports into its own account of a small store.
const QString kBankAccount = QStringLiteral("Checking");
// Savings opens at 50 and Linked Later at 75 in makeStartingPoint, and look() repeats those
// numbers along with the amounts of the earlier lines. Change them in both places together.
const QString kIntoAccount = QStringLiteral("Savings");
const QString kFirstPullAccount = QStringLiteral("Linked First");
const QString kLaterPullAccount = QStringLiteral("Linked Later");
const QStringList kAppAccounts{QStringLiteral("Kill One"), QStringLiteral("Kill Two")};
constexpr int kLinesBefore = 40; // in Savings and Linked Later before the import
// Checking, Savings, Linked First and Linked Later. look() compares the store's total account
// count with this number, so an account added to the starting store must be counted here too.
constexpr int kAccountsBefore = 4;
// This is also one of the nine names qifLines writes, "Groceries 0" to "Groceries 8". The starting
// store therefore already has one category the file uses, and taking an import back must leave
// that one alone while removing the others.
const QString kCategoryBefore = QStringLiteral("Groceries 1");
// Both the statement and the first pull report this balance. It is unrelated to the sum of the
// lines, so an account can reach it only through a start balance worked out as 1234.56 minus that
// sum.
const Decimal kBankBalance = Decimal::fromString(QStringLiteral("1234.56")).value();

// Line i of every file: amounts and days vary, no two lines of one file alike.
QString amountOf(int i) {
    // The cents are padded to two digits: i = 7 gives "-8.07" and i = 613 gives "-1.13". Together
    // with dayOf, a pair of amount and day first repeats after 429,100 lines, the least common
    // multiple of 613, 100 and 700.
    return QStringLiteral("-%1.%2").arg(1 + i % 613).arg(i % 100, 2, 10, QLatin1Char('0'));
}
QDate dayOf(int i) {
    // The days run from 2021-01-01 to 2022-12-01 (i = 699) and then start over. They stay inside
    // the statement's date range and after the June 2020 lines already in the starting store.
    return QDate(2021, 1, 1).addDays(i % 700);
}
// Adds up the same strings the files are written from, so the expected balance cannot drift from
// the files' content. Two lines give -1.00 + -2.01 = -3.01.
Decimal sumOfLines(int lines) {
    Decimal sum;
    for (int i = 0; i < lines; ++i)
        sum += Decimal::fromString(amountOf(i)).value();
    return sum;
}

// A one-account statement in OFX's SGML form, where value tags have no closing tag. Each line has
// its own FITID, counted up from 500000, while the payee names repeat after 300 lines.
QByteArray ofxFile(int lines) {
    QByteArray text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
                      "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n"
                      "<BANKMSGSRSV1>\n<STMTTRNRS>\n<TRNUID>1\n<STMTRS>\n<CURDEF>USD\n<BANKACCTFROM>\n"
                      "<BANKID>021000021\n<ACCTID>000123456789\n<ACCTTYPE>CHECKING\n</BANKACCTFROM>\n"
                      "<BANKTRANLIST>\n<DTSTART>20210101\n<DTEND>20221231\n";
    for (int i = 0; i < lines; ++i)
        text += "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>" + dayOf(i).toString("yyyyMMdd").toLatin1() +
                "\n<TRNAMT>" + amountOf(i).toLatin1() + "\n<FITID>" + QByteArray::number(500000 + i) +
                "\n<NAME>CORNER STORE " + QByteArray::number(i % 300) + "\n</STMTTRN>\n";
    // The closing balance is dated after the last possible line, so it covers all of them.
    text += "</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>" + kBankBalance.toString().toLatin1() +
            "\n<DTASOF>20230101\n</LEDGERBAL>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    return text;
}

// Writes records without a type header, so the caller must put a "!Type:Bank" line ahead of them.
// The dates are month first, which is why runImport sets DateOrder::MDY for both QIF roads.
QByteArray qifLines(int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "D" + dayOf(i).toString("MM/dd/yyyy").toLatin1() + "\nT" + amountOf(i).toLatin1() +
                "\nPPayee " + QByteArray::number(i % 250) + "\nLGroceries " + QByteArray::number(i % 9) +
                "\n^\n";
    return text;
}

// Two account blocks, each opening with its start balance.
QByteArray appFile(int lines) {
    QByteArray text;
    // The opening record names its own account in brackets, which marks it as the start balance.
    // look() relies on that: it expects exactly `lines` transactions per account, without this
    // record, and a balance of 100 plus the sum of the lines.
    for (const QString& name : kAppAccounts)
        text += "!Account\nN" + name.toUtf8() +
                "\nTBank\n^\n!Type:Bank\nD01/01/2021\nT100.00\n"
                "POpening Balance\nL[" +
                name.toUtf8() + "]\n^\n" + qifLines(lines);
    return text;
}

// The reply is an object keyed by account id, and the two keys are the ids makeStartingPoint gives
// to Linked First and Linked Later. The lines carry no id of their own, so amount, date and name
// are all that tells one from another.
QByteArray pullReply(bool initial, int lines) {
    QJsonArray transactions;
    for (int i = 0; i < lines; ++i) // the service writes money out as positive
        transactions.append(QJsonObject{{"amount", amountOf(i).mid(1)},
                                        {"date", dayOf(i).toString(Qt::ISODate)},
                                        {"name", QStringLiteral("Coffee %1").arg(i % 200)}});
    QJsonObject entry{{"transactions", transactions}};
    // Only the first pull carries a balance. For a later pull look() therefore expects the old
    // balance plus the sum of the lines, not the bank's figure.
    if (initial) {
        entry.insert("is_initial_import", true);
        entry.insert("balance", kBankBalance.toString());
    }
    return QJsonDocument(QJsonObject{{initial ? "plaid-first" : "plaid-later", entry}})
        .toJson(QJsonDocument::Compact);
}

// A new road needs a case in roadName, fileFor, runImport and look, an entry in the list in
// roadNamed, its file in makeStartingPoint, and a data row in killedImportIsWholeOrAbsent_data.
enum class Road { BankFile, AppFile, AppFileIntoAccount, FirstPull, LaterPull };

// These names travel on the child's command line and are read back by roadNamed, so they must
// differ from each other. They also label the printed counts.
QString roadName(Road road) {
    switch (road) {
    case Road::BankFile:
        return QStringLiteral("bank");
    case Road::AppFile:
        return QStringLiteral("app");
    case Road::AppFileIntoAccount:
        return QStringLiteral("app-into");
    case Road::FirstPull:
        return QStringLiteral("first-pull");
    case Road::LaterPull:
        return QStringLiteral("later-pull");
    }
    return {};
}
// Finds the road by comparing with roadName, which keeps the two directions in step. An unknown
// name gives nullopt, and the child then exits with status 2.
std::optional<Road> roadNamed(const QString& name) {
    for (Road road :
         {Road::BankFile, Road::AppFile, Road::AppFileIntoAccount, Road::FirstPull, Road::LaterPull})
        if (roadName(road) == name)
            return road;
    return std::nullopt;
}

// The last part of these paths is also what a person reads in the message about an interrupted
// file import, and the killed rounds compare that message with it.
QString fileFor(Road road, const QString& folder) {
    switch (road) {
    case Road::BankFile:
        return folder + "/statement.ofx";
    case Road::AppFile:
        return folder + "/accounts.qif";
    case Road::AppFileIntoAccount:
        return folder + "/transactions.qif";
    case Road::FirstPull:
        return folder + "/first-pull.json";
    case Road::LaterPull:
        return folder + "/later-pull.json";
    }
    return {};
}

// Ends the process on failure, since nothing after it can be judged without the files. An existing
// file of that name is overwritten.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("the test file could not be written");
}

// The files of every road and a store that each round starts from, in `folder`.
void makeStartingPoint(const QString& folder, int lines) {
    writeFile(fileFor(Road::BankFile, folder), ofxFile(lines));
    writeFile(fileFor(Road::AppFile, folder), appFile(lines));
    writeFile(fileFor(Road::AppFileIntoAccount, folder), "!Type:Bank\n" + qifLines(lines));
    writeFile(fileFor(Road::FirstPull, folder), pullReply(true, lines));
    writeFile(fileFor(Road::LaterPull, folder), pullReply(false, lines));
    {
        // The fixture lives in a block of its own and is closed before the copy is made. After
        // that, the rounds need just the one copied file.
        test::FixtureStore fixture(test::kDollarAndEuro, test::FixtureStore::LeaveMainAlone);
        fixture.account(kBankAccount);
        Account* into = fixture.account(kIntoAccount, QStringLiteral("USD"), "50");
        fixture.account(kFirstPullAccount)->setPlaidAccountID(QStringLiteral("plaid-first"));
        Account* later = fixture.account(kLaterPullAccount, QStringLiteral("USD"), "75");
        later->setPlaidAccountID(QStringLiteral("plaid-later"));
        // The earlier lines bring Savings to 50 - 40 * 3.25 = -80 and Linked Later to 75 - 40 *
        // 4.50 = -105. Their day lies before all imported days, so none of them can be taken for a
        // line of the file.
        for (int i = 0; i < kLinesBefore; ++i) {
            const Date day = Date::dateWithYear_DL(2020, 6, 1);
            fixture.transaction(into, day, QStringLiteral("-3.25"))->setIsFlagged(false);
            fixture.transaction(later, day, QStringLiteral("-4.50"))->setIsFlagged(false);
        }
        fixture.categoryNamed(kCategoryBefore);
        if (!fixture.save())
            qFatal("the starting store could not be saved");
        // The context goes before the store because it holds a connection too; while one stays
        // open, recent changes may still be in the write-ahead log and the copied file would lack
        // them.
        fixture.context.reset();
        fixture.store.reset(); // the last connection folds the log into the file
        // QFile::copy refuses to replace an existing file, so an older copy has to go first.
        QFile::remove(folder + "/start.ducatelsql");
        if (!QFile::copy(fixture.path, folder + "/start.ducatelsql"))
            qFatal("the starting store could not be copied");
    }
}

// Ends the process when the store cannot be opened. In a child this means no "ready" line or no
// report, which the parent then counts as a failure.
std::shared_ptr<PersistentStore> openStore(const QString& path) {
    Error error;
    std::shared_ptr<PersistentStore> store = PersistentStore::open(path, ModelSchema::dataModel(), &error);
    if (!store)
        qFatal("the store could not be opened: %s", qPrintable(error.localizedDescription));
    return store;
}

// The account returned belongs to the context passed in, so callers copy values or take its
// objectID before that context goes. An unknown name gives nullptr.
Account* accountNamed(ObjectContext& context, const QString& name) {
    for (Account* account : Account::allInContext(context))
        if (account->name() == name)
            return account;
    return nullptr;
}

// Runs one import of the road to its end on this thread; with `abortAfterMs` >= 0 on the operation's own
// thread, asked to stop after that long.
void runImport(Road road, const QString& folder, const std::shared_ptr<PersistentStore>& store,
               int abortAfterMs) {
    // This context serves to look up account ids. The operations are given the store and an id,
    // not objects of this context.
    std::unique_ptr<ObjectContext> context = store->newContext();
    const QString file = fileFor(road, folder);
    QEventLoop loop;
    // Generic because the two file operations are separate types offering the same import, abort
    // and start calls and the same three end signals.
    const auto runOperation = [&](auto& operation) {
        if (abortAfterMs < 0) {
            operation.import();
            return;
        }
        // All three ways of ending must quit the loop, or exec() would wait forever. They are
        // connected before start(), and a signal emitted on the operation's thread arrives as a
        // queued call, so even an import that ends before exec() is entered still stops the loop.
        QObject::connect(&operation, &std::remove_reference_t<decltype(operation)>::finished, &loop,
                         &QEventLoop::quit);
        QObject::connect(&operation, &std::remove_reference_t<decltype(operation)>::failed, &loop,
                         &QEventLoop::quit);
        QObject::connect(&operation, &std::remove_reference_t<decltype(operation)>::saveFailed, &loop,
                         &QEventLoop::quit);
        // The operation is the timer's context object, so the call is dropped if the operation has
        // already been destroyed. The timer fires from loop.exec() on this thread, while the
        // import works on its own.
        QTimer::singleShot(abortAfterMs, &operation, [&operation] { operation.abort(); });
        operation.start();
        loop.exec();
    };
    switch (road) {
    case Road::BankFile: {
        // The file is parsed here, after the child has said "ready", so a kill can also land
        // during reading, before anything is written.
        BankImportOperation operation(store, accountNamed(*context, kBankAccount)->objectID(),
                                      OFXReader::readFileForTransactions(file));
        operation.setFileName(file);
        runOperation(operation);
        break;
    }
    case Road::AppFile:
    case Road::AppFileIntoAccount: {
        ImportOperation operation(store, file);
        operation.setUserSelectedDateFormat(DateOrder::MDY);
        // With a target the lines go into the existing Savings account; without one the file's own
        // account blocks create Kill One and Kill Two.
        if (road == Road::AppFileIntoAccount)
            operation.setTargetAccountID(accountNamed(*context, kIntoAccount)->objectID());
        runOperation(operation);
        break;
    }
    case Road::FirstPull:
    case Road::LaterPull: {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("the pull could not be read");
        // The pull runs on this thread and abortAfterMs has no effect on it, which is why the two
        // pull rows set canAbort to false.
        BankSyncPullOperation operation(store, QJsonDocument::fromJson(in.readAll()).object());
        operation.merge();
        break;
    }
    }
}

// Opens the store just for this import and lets go of it on return, so a caller can afterwards
// open the store afresh and read what was really saved.
void runImport(Road road, const QString& folder, const QString& storePath, int abortAfterMs) {
    runImport(road, folder, openStore(storePath), abortAfterMs);
}

// What the store holds of the road's import.
struct Found {
    // The defaults are the failing answers, so a result nobody has judged does not pass for a
    // whole or absent import.
    enum class State { Whole, Absent, Partial } state = State::Partial;
    bool balanceAgrees = false;
    qint64 lines = 0; // the import's transactions found
};

struct AccountFigures {
    qint64 transactions = 0;
    Decimal balance;
    Decimal startBalance;
};

// Copies the figures out, so they stay valid after the context is gone. A missing account gives
// nullopt, which the two-account road uses to notice that an account was not created or was taken
// back.
std::optional<AccountFigures> figuresOf(ObjectContext& context, const QString& name) {
    Account* account = accountNamed(context, name);
    if (!account)
        return std::nullopt;
    return AccountFigures{qint64(account->transactions().size()), account->balance(),
                          account->startBalance()};
}

// The starting store's categories: the one made for it, and the ones its transactions' notation made.
qint64 categoriesBefore(ObjectContext& context) {
    qint64 used = 0;
    // Counts "Groceries 1" and all names that do not begin with "Groceries". After a whole import
    // with all nine Groceries names, this is eight below the total; look() accepts an import as
    // absent only when the two numbers are equal.
    for (CategoryDL* category : CategoryDL::allInContext(context))
        used +=
            category->name() == kCategoryBefore || !category->name().startsWith(QStringLiteral("Groceries"));
    return used;
}

// Works from the stored figures alone, so the same function judges the store after a kill and
// after the second import. It expects `lines` to be at least 1; with 0, whole and absent would
// both hold.
Found look(Road road, ObjectContext& context, int lines) {
    Found found;
    // Whole is tested first, and what fits neither whole nor absent is partial. In all branches
    // below a partial result also gets balanceAgrees = false, so such a round raises both counts.
    const auto judge = [&](bool whole, bool absent, bool balanceAgrees) {
        found.state = whole ? Found::State::Whole : absent ? Found::State::Absent : Found::State::Partial;
        found.balanceAgrees = balanceAgrees;
    };
    const Decimal sum = sumOfLines(lines);
    switch (road) {
    case Road::BankFile:
    case Road::FirstPull: {
        // The accounts on this road are part of the starting store, so the result is dereferenced
        // without a test.
        const AccountFigures a =
            *figuresOf(context, road == Road::BankFile ? kBankAccount : kFirstPullAccount);
        found.lines = a.transactions;
        const bool whole = a.transactions == lines;
        // Having no lines is not enough: a start balance left behind by a part that was taken back
        // makes the result partial.
        const bool absent = a.transactions == 0 && a.startBalance.isZero();
        // Whole: the bank's balance; absent: the empty account's, nothing.
        judge(whole, absent, whole ? a.balance == kBankBalance : absent && a.balance.isZero());
        break;
    }
    case Road::AppFileIntoAccount:
    case Road::LaterPull: {
        const bool into = road == Road::AppFileIntoAccount;
        const AccountFigures a = *figuresOf(context, into ? kIntoAccount : kLaterPullAccount);
        // The balance before the import: -80 for Savings, -105 for Linked Later. A whole import of
        // two lines adds -3.01, so Savings must then stand at -83.01.
        const Decimal before =
            Decimal(into ? 50 : 75) +
            *Decimal::fromString(std::string_view(into ? "-3.25" : "-4.50")) * kLinesBefore;
        // The count can go below zero if a take-back removed older lines as well; such a result is
        // neither whole nor absent and so comes out as partial.
        found.lines = a.transactions - kLinesBefore;
        const bool whole = found.lines == lines;
        const bool absent = found.lines == 0;
        judge(whole, absent, (whole || absent) && a.balance == (whole ? before + sum : before));
        break;
    }
    case Road::AppFile: {
        qint64 accounts = 0;
        bool balances = true;
        // Both flags start true and stay true when no account is found, so they mean something
        // only together with the check that both accounts were counted.
        bool eachWhole = true;
        for (const QString& name : kAppAccounts) {
            if (const std::optional<AccountFigures> a = figuresOf(context, name)) {
                ++accounts;
                found.lines += a->transactions;
                eachWhole = eachWhole && a->transactions == lines;
                balances = balances && a->balance == Decimal(100) + sum;
            }
        }
        // The total must be 4 + 2 = 6 accounts. An additional account made by the import would
        // otherwise go unnoticed, since the loop looks up just the two expected names.
        const bool whole = accounts == kAppAccounts.size() && eachWhole &&
                           Account::countInContext(context) == kAccountsBefore + kAppAccounts.size();
        // Nothing of it: no account, and no category it made.
        const bool absent = accounts == 0 && Account::countInContext(context) == kAccountsBefore &&
                            CategoryDL::countInContext(context) == categoriesBefore(context);
        judge(whole, absent, whole ? balances : absent);
        break;
    }
    }
    return found;
}

// The test compares these words as text when it reads the checker's report, so a changed word must
// be changed there too.
QString stateText(Found::State state) {
    return state == Found::State::Whole    ? QStringLiteral("whole")
           : state == Found::State::Absent ? QStringLiteral("absent")
                                           : QStringLiteral("partial");
}

// The checker: the store as the killed importer left it (read only), then opened as the application
// opens it (unfinished imports taken back), then the same file imported again.
int check(Road road, const QString& folder, const QString& storePath, int lines) {
    // The order of the steps matters: the notes are counted before the store is opened, then the
    // take-back runs, then the result is judged, and the second import comes last because it
    // changes what is judged.
    QJsonObject report;
    {
        // Before anything takes back: what the kill left, for the counts.
        sqlite3* raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(storePath).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        qint64 notes = 0;
        // A store without the dl_import table makes the prepare fail, and the count stays 0. The
        // statement is then null, which sqlite3_finalize accepts.
        if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM dl_import", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            notes = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(raw);
        report.insert("notes", notes);
    }
    std::shared_ptr<PersistentStore> store = openStore(storePath);
    QStringList takenBack;
    Error error;
    QElapsedTimer takingBack;
    takingBack.start();
    report.insert("takeBackSaved", ImportJournal::takeBackUnfinished(*store, takenBack, error));
    report.insert("takeBackMs", takingBack.elapsed());
    // Carries the full sentences rather than the bare names, so the parent can check the wording a
    // person would read.
    report.insert("told", QJsonArray::fromStringList([&] {
                      QStringList told;
                      for (const QString& name : takenBack)
                          told.append(ImportJournal::interruptedMessage(name));
                      return told;
                  }()));
    {
        std::unique_ptr<ObjectContext> context = store->newContext();
        sqlite3_stmt* statement = nullptr;
        // SQLite answers with a single row "ok" for a sound database and with descriptions of the
        // damage otherwise, so looking at the first row is enough. It runs after the take-back and
        // so covers that writing as well.
        sqlite3_prepare_v2(context->connection(), "PRAGMA integrity_check", -1, &statement, nullptr);
        const bool sound =
            sqlite3_step(statement) == SQLITE_ROW &&
            QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == "ok";
        sqlite3_finalize(statement);
        report.insert("integrity", sound);
        const Found found = look(road, *context, lines);
        report.insert("state", stateText(found.state));
        report.insert("balance", found.balanceAgrees);
        report.insert("lines", found.lines);
    }
    // Closes this store, its context already gone with the block above, so that the second import
    // starts from a store it opens itself, as after a restart.
    store.reset();
    runImport(road, folder, storePath, -1);
    {
        std::shared_ptr<PersistentStore> again = openStore(storePath);
        std::unique_ptr<ObjectContext> context = again->newContext();
        const Found found = look(road, *context, lines);
        report.insert("againState", stateText(found.state));
        report.insert("againBalance", found.balanceAgrees);
        report.insert("againLines", found.lines);
    }
    // The report is one compact line and the last thing printed. The parent parses the last line
    // of the output, so nothing may be written to stdout after it.
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

// Children: "--import ROAD FOLDER STORE LINES ABORT_MS" and "--check ROAD FOLDER STORE LINES".
std::optional<int> runAsChild(int argc, char** argv) {
    // Six arguments are the program, the mode, the road, the folder, the store and the line count.
    // nullopt means this is an ordinary test run; the mode is compared too, since a test run can
    // have as many arguments.
    if (argc < 6)
        return std::nullopt;
    const QByteArray mode = argv[1];
    if (mode != "--import" && mode != "--check")
        return std::nullopt;
    // The child needs its own application object for the event loop and the abort timer. It is
    // created here because main makes its own only after this function has declined.
    QCoreApplication application(argc, argv);
    test::SeamGuard seams;
    const std::optional<Road> road = roadNamed(QString::fromLocal8Bit(argv[2]));
    const QString folder = QString::fromLocal8Bit(argv[3]);
    const QString store = QString::fromLocal8Bit(argv[4]);
    const int lines = QByteArray(argv[5]).toInt();
    if (!road)
        return 2;
    if (mode == "--check")
        return check(*road, folder, store, lines);
    // Opened before "ready" is printed, so the time spent opening is part of neither the measured
    // run nor the span in which the kill falls.
    std::shared_ptr<PersistentStore> opened = openStore(store);
    std::fputs("ready\n", stdout); // the importer's file is read from here on
    // Stdout is a pipe here and therefore buffered in blocks. Without the flush the parent would
    // see "ready" only at the child's exit, and the kill would not fall within the import.
    std::fflush(stdout);
    runImport(*road, folder, opened, argc > 6 ? QByteArray(argv[6]).toInt() : -1);
    std::fputs("done\n", stdout);
    return 0;
}

// `temporaryFolder` takes what a killed child leaves of its own temporary folders.
QProcess* startChild(const QStringList& arguments, const QString& temporaryFolder) {
    // The caller owns the process and puts it in a unique_ptr. Errors go straight to the test's
    // own output, while stdout is kept apart for the "ready" line and the report.
    auto* child = new QProcess;
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A killed process runs no destructors, so its temporary folders stay on disk. Placed here,
    // they go away with the test's own folder.
    environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
    child->setProcessEnvironment(environment);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    if (!child->waitForStarted(30000))
        qFatal("the child could not be started");
    return child;
}

// Waits for the importer's "ready" line (its store open, its file about to be read).
bool waitForReady(QProcess& child) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60000) {
        // Looks at what has already arrived before waiting, because waitForReadyRead reports new
        // data only. Other lines are read and skipped.
        if (child.canReadLine() && child.readLine().trimmed() == "ready")
            return true;
        // A silent second is no failure while the child still runs; the loop goes on for up to a
        // minute. A child that has ended without more output gives false at once.
        if (!child.waitForReadyRead(1000) && child.state() != QProcess::Running)
            return false;
    }
    return false;
}

} // namespace

// Lets Road be a test data column for addColumn and QFETCH. The macro specializes a Qt template
// and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Road)

class tst_KilledImport : public QObject {
    Q_OBJECT

    struct Tally {
        // Rounds, whole, absent and takenBack are for the printed counts. The others must end at
        // 0; leftBehind counts imports that are whole although their note was still in the store.
        int rounds = 0, whole = 0, absent = 0, partial = 0, wrongBalance = 0, takenBack = 0, untold = 0,
            badIntegrity = 0, againWrong = 0, leftBehind = 0;
        qint64 longestTakeBackMs = 0;
    };

    // Holds the files, the starting store, the rounds' stores and the children's temporary
    // folders, and removes them all when the test object goes.
    QTemporaryDir folder_;

    QString folder() const { return folder_.path(); }
    QString childTemporaries() const { return folder_.filePath(QStringLiteral("tmp")); }
    // Number 0 is the store for runs that are not killed, in two of the tests; the killed rounds
    // count from 1.
    QString roundStore(int round) const {
        return folder() + QStringLiteral("/round-%1.ducatelsql").arg(round);
    }

    // A checker that crashes or prints no JSON yields an empty object. Its missing values read as
    // false, so the round still counts as a wrong balance and as failed integrity, even though its
    // state is none of the three words.
    QJsonObject checkStore(Road road, const QString& store) {
        std::unique_ptr<QProcess> checker(startChild(
            {"--check", roadName(road), folder(), store, QString::number(linesPerFile)}, childTemporaries()));
        checker->waitForFinished(600000);
        const QList<QByteArray> output = checker->readAllStandardOutput().trimmed().split('\n');
        return QJsonDocument::fromJson(output.last()).object();
    }

    // The importer run to its end: its time from "ready" to its exit.
    qint64 cleanRunMs(Road road, const QString& store) {
        std::unique_ptr<QProcess> importer(
            startChild({"--import", roadName(road), folder(), store, QString::number(linesPerFile), "-1"},
                       childTemporaries()));
        if (!waitForReady(*importer))
            return -1;
        QElapsedTimer run;
        run.start();
        importer->waitForFinished(600000);
        // The time is raised to at least 1 ms, so a very quick run is not taken for a failure and
        // the random ranges built on it are not empty. -1 stands for a child that was never ready
        // or exited with an error.
        return importer->exitCode() == 0 ? std::max<qint64>(run.elapsed(), 1) : -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        // The folder must exist before the first child starts, since TMPDIR points to it.
        QVERIFY(QDir().mkpath(childTemporaries()));
        test::SeamGuard seams;
        makeStartingPoint(folder(), linesPerFile);
    }

    // The application's own start takes the parts of an import it finds unfinished back, and says so.
    void theStartTakesAnUnfinishedImportBackAndSaysSo() {
        test::SeamGuard seams;
        QTemporaryDir root;
        seams.setApplicationFolder(root.filePath("share/Tovalinder"));
        seams.useDefaultsFile(root.filePath("defaults.ini"));
        QList<CoreDataController::Alert> alerts;
        seams.setStoreHooks(
            {[&](const CoreDataController::Alert& alert) { alerts.append(alert); }, [](int) {}, [] {}});
        {
            // The first start creates the store and the account. The block ends the controller
            // before the store is opened again below.
            CoreDataController controller;
            QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            Account* account = Account::insertInContext(*controller.managedObjectContext());
            account->setName(kBankAccount);
            QVERIFY(controller.managedObjectContext()->save());
        }
        QVERIFY(alerts.isEmpty());
        {
            // A bank import whose process ends after two of its parts: the start balance came first.
            std::shared_ptr<PersistentStore> store = openStore(CoreDataController::storeURL());
            std::unique_ptr<ObjectContext> context = store->newContext();
            Account* account = accountNamed(*context, kBankAccount);
            // The state to return to is recorded while the start balance is still 0. Recorded
            // after the change to 99, it would have nothing to tell the take-back about the old
            // value.
            PartsTakeBack before;
            before.rememberBankMerge(*account);
            ImportJournal journal(*context, QStringLiteral("statement.ofx"), before);
            CommitInParts parts(*context, CommitInParts::Lock::ForTheCommit, 4);
            parts.keepJournal(&journal);
            // Set before the first unit is done, so the start balance is saved with the first part
            // and the take-back has to restore it as well as remove the lines.
            account->setStartBalance(Decimal(99));
            for (int i = 0; i < 8; ++i) {
                Transaction* transaction =
                    Transaction::insertInContext(*context, Date::dateWithYear_DL(2022, 3, 1));
                transaction->setAmount(Decimal(-5));
                transaction->setAccount(account);
                QVERIFY(parts.unitDone());
            }
            // Eight units in parts of four make two commits. The block then ends without declaring
            // the import complete, which leaves the store as a process that died at this point
            // would.
            QCOMPARE(parts.partsCommitted(), 2);
        }
        {
            CoreDataController controller;
            QCOMPARE(controller.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
            // One alert for one interrupted import; the first start raised none, as checked above.
            QCOMPARE(alerts.size(), 1);
            QCOMPARE(alerts.first().message,
                     QStringLiteral("The import of statement.ofx was interrupted; nothing of it was kept."));
            const std::optional<AccountFigures> figures =
                figuresOf(*controller.managedObjectContext(), kBankAccount);
            QVERIFY(figures);
            QCOMPARE(figures->transactions, 0);
            QCOMPARE(figures->startBalance, Decimal(0));
        }
        // Told once: the note went with the take-back.
        alerts.clear();
        CoreDataController again;
        QCOMPARE(again.loadPersistentStores(), CoreDataController::LoadOutcome::Loaded);
        QVERIFY(alerts.isEmpty());
    }

    // The start opens no connection for the take-back only when the notes say there is nothing to take
    // back; notes it cannot tell about (none made yet) send it the long way, which makes them.
    void theStartLooksForUnfinishedImportsOnItsOwnConnection_data() {
        QTest::addColumn<bool>("notesMade");
        QTest::addColumn<bool>("importNoted");
        QTest::addColumn<bool>("mayHave");
        QTest::newRow("a new store, no notes yet") << false << false << true;
        QTest::newRow("notes holding no import") << true << false << false;
        QTest::newRow("an import noted") << true << true << true;
    }
    void theStartLooksForUnfinishedImportsOnItsOwnConnection() {
        QFETCH(bool, notesMade);
        QFETCH(bool, importNoted);
        QFETCH(bool, mayHave);
        QTemporaryDir folder;
        std::shared_ptr<PersistentStore> store = openStore(folder.filePath("Database.ducatelsql"));
        std::unique_ptr<ObjectContext> context = store->newContext();
        // The take-back is called for its side effect: on a new store it creates the table of
        // notes and finds nothing to name.
        if (notesMade) {
            QStringList names;
            Error error;
            QVERIFY(ImportJournal::takeBackUnfinished(*store, names, error));
            QVERIFY(names.isEmpty());
        }
        // Writes a note by hand instead of running an import. The table has to exist for the
        // prepare to succeed, so a row with importNoted also needs notesMade.
        if (importNoted) {
            sqlite3_stmt* insert = nullptr;
            QCOMPARE(sqlite3_prepare_v2(context->connection(),
                                        "INSERT INTO dl_import (name, began) VALUES (?, ?)", -1, &insert,
                                        nullptr),
                     SQLITE_OK);
            sqlite3_bind_text(insert, 1, "statement.ofx", -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 2, 1);
            QCOMPARE(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_finalize(insert);
        }
        QCOMPARE(ImportJournal::mayHaveUnfinished(context->connection()), mayHave);
    }

    // Every part before the last holds lines without the start balance worked out from all of them.
    void aFirstImportsStartBalanceComesWithItsLastPart_data() {
        QTest::addColumn<Road>("road");
        QTest::newRow("bank file") << Road::BankFile;
        QTest::newRow("first bank-sync pull") << Road::FirstPull;
    }
    void aFirstImportsStartBalanceComesWithItsLastPart() {
        QFETCH(Road, road);
        test::SeamGuard seams;
        const QString path = roundStore(0);
        QFile::remove(path);
        QVERIFY(QFile::copy(folder() + "/start.ducatelsql", path));
        std::shared_ptr<PersistentStore> store = openStore(path);
        const QString name = road == Road::BankFile ? kBankAccount : kFirstPullAccount;
        int parts = 0;
        int early = 0; // parts that saved the start balance with lines still to come
        const quint64 listening = store->addSaveListener([&](const SaveNotification& saved) {
            // Saves that insert nothing bring no lines and are not counted as parts.
            if (saved.inserted.isEmpty())
                return;
            ++parts;
            // The store as another connection sees it once the part is committed.
            std::unique_ptr<ObjectContext> reader = store->newContext();
            // A fresh context reads what has been committed, so the importer's unsaved changes
            // cannot influence the figures.
            const std::optional<AccountFigures> now = figuresOf(*reader, name);
            // Adds 1 for a part that left lines to come but already had a start balance. With 3000
            // lines, a non-zero start balance is accepted once all 3000 are stored.
            early += now->transactions < linesPerFile && !now->startBalance.isZero();
        });
        runImport(road, folder(), store, -1);
        // The listener refers to local variables of this test, so it is removed before they go.
        store->removeSaveListener(listening);
        // With a single part there would be no earlier part to look at and the next check would
        // prove nothing. The line count must therefore be large enough for the import to be split.
        QVERIFY(parts > 1);
        QCOMPARE(early, 0);
        std::unique_ptr<ObjectContext> after = store->newContext();
        QCOMPARE(figuresOf(*after, name)->balance, kBankBalance);
    }

    void killedImportIsWholeOrAbsent_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("canAbort");
        // A file or pull imported again after it was whole adds nothing (false: it is imported again).
        QTest::addColumn<bool>("againAddsNothing");
        // The QIF roads have false in the last column: importing such a file again over a whole
        // import is not expected to leave the line count unchanged, so that outcome is not judged.
        QTest::newRow("bank file into an empty account") << Road::BankFile << true << true;
        QTest::newRow("file from another application, two accounts") << Road::AppFile << true << false;
        QTest::newRow("transactions-only file into an account") << Road::AppFileIntoAccount << true << false;
        QTest::newRow("first bank-sync pull") << Road::FirstPull << false << true;
        QTest::newRow("later bank-sync pull") << Road::LaterPull << false << true;
    }

    void killedImportIsWholeOrAbsent() {
        QFETCH(Road, road);
        QFETCH(bool, canAbort);
        QFETCH(bool, againAddsNothing);
        const QString start = folder() + "/start.ducatelsql";

        // A whole run: how long it takes, and what importing it again gives.
        const QString clean = roundStore(0);
        QFile::remove(clean);
        QVERIFY(QFile::copy(start, clean));
        // The duration sets the range from which the kill moments are drawn, so they spread over
        // the import at this machine's speed and this line count.
        const qint64 runMs = cleanRunMs(road, clean);
        QVERIFY2(runMs > 0, "the import did not run to its end");
        const QJsonObject whole = checkStore(road, clean);
        QCOMPARE(whole.value("state").toString(), QStringLiteral("whole"));
        QVERIFY(whole.value("balance").toBool());
        // A completed import must have removed its own note, or the next start would take a whole
        // import back.
        QCOMPARE(whole.value("notes").toInt(), 0);
        if (againAddsNothing) {
            QCOMPARE(whole.value("againState").toString(), QStringLiteral("whole"));
            QVERIFY(whole.value("againBalance").toBool());
        }

        Tally tally;
        // Seeded from the clock, so separate runs of the test try different moments.
        QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
        for (int round = 1; round <= roundsPerRoad; ++round) {
            const QString store = roundStore(round);
            // The log and shared-memory files must go along with the store: SQLite finds them by
            // name and could take a log left by an earlier store for part of the fresh copy.
            QFile::remove(store);
            QFile::remove(store + "-wal");
            QFile::remove(store + "-shm");
            QVERIFY(QFile::copy(start, store));
            // Every other round of a file is asked to stop first, and killed during its take-back.
            const bool aborting = canAbort && round % 2 == 0;
            const int abortAfter = aborting ? int(random.bounded(qint64(runMs))) : -1;
            // With a run of 2000 ms, a plain round is killed between 0 and 2000 ms. A round asked
            // to stop at 700 ms is killed between 700 and 4700 ms, as the take-back also needs
            // time. A kill that comes after the child's end changes nothing and should find a
            // finished result.
            const int killAfter =
                int(random.bounded(qint64(runMs) * (aborting ? 2 : 1) + 1)) + std::max(abortAfter, 0);
            std::unique_ptr<QProcess> importer(
                startChild({"--import", roadName(road), folder(), store, QString::number(linesPerFile),
                            QString::number(abortAfter)},
                           childTemporaries()));
            QVERIFY(waitForReady(*importer));
            QThread::msleep(ulong(killAfter));
            importer->kill(); // SIGKILL
            // Waits until the process is really gone, so the checker does not open the store while
            // the importer still has it.
            importer->waitForFinished(60000);

            const QJsonObject found = checkStore(road, store);
            ++tally.rounds;
            const QString state = found.value("state").toString();
            tally.whole += state == QLatin1String("whole");
            tally.absent += state == QLatin1String("absent");
            tally.partial += state == QLatin1String("partial");
            tally.wrongBalance += !found.value("balance").toBool();
            tally.badIntegrity += !found.value("integrity").toBool();
            // A note found before the take-back means the import had begun saving and was not
            // finished. Without one, the kill came before the first save or after the end, and
            // there is nothing to tell.
            const bool noted = found.value("notes").toInt() > 0;
            tally.takenBack += noted;
            if (noted)
                tally.longestTakeBackMs =
                    std::max<qint64>(tally.longestTakeBackMs, found.value("takeBackMs").toInteger());
            const QJsonArray told = found.value("told").toArray();
            // A round with a note fails if no message came out, and also if the take-back could
            // not be saved.
            tally.untold += noted && (told.isEmpty() || !found.value("takeBackSaved").toBool());
            tally.leftBehind += state == QLatin1String("whole") && noted;
            // Absent: the file again gives exactly its lines; whole: a bank file or pull adds nothing.
            const QString again = found.value("againState").toString();
            if (state == QLatin1String("absent") || (state == QLatin1String("whole") && againAddsNothing))
                tally.againWrong += again != QLatin1String("whole") || !found.value("againBalance").toBool();
            // Unlike the tallies, a wrong message ends the test at this round, since the text does
            // not depend on when the kill fell.
            if (noted && !told.isEmpty())
                QCOMPARE(told.first().toString(),
                         QStringLiteral("The import of %1 was interrupted; nothing of it was kept.")
                             .arg(road == Road::FirstPull || road == Road::LaterPull
                                      ? QStringLiteral("the lines from your bank")
                                      : QFileInfo(fileFor(road, folder())).fileName()));
            QFile::remove(store);
        }
        // The placeholders are filled in the order of the arg calls, so the longest take-back is
        // the thirteenth argument although it appears in the middle of the text. Put new values at
        // the end.
        qInfo().noquote() << QStringLiteral(
                                 "%1: %2 rounds of %3 lines (a whole run %4 ms): %5 whole, %6 "
                                 "absent (%7 taken back at open, the longest in %13 ms), %8 partial, "
                                 "%9 wrong balances, %10 not told, %11 failed integrity, %12 wrong "
                                 "after importing again")
                                 .arg(roadName(road))
                                 .arg(tally.rounds)
                                 .arg(linesPerFile)
                                 .arg(runMs)
                                 .arg(tally.whole)
                                 .arg(tally.absent)
                                 .arg(tally.takenBack)
                                 .arg(tally.partial)
                                 .arg(tally.wrongBalance)
                                 .arg(tally.untold)
                                 .arg(tally.badIntegrity)
                                 .arg(tally.againWrong)
                                 .arg(tally.longestTakeBackMs);
        // Checked after the counts are printed, so a failing run still shows how many rounds went
        // wrong and in what way.
        QCOMPARE(tally.partial, 0);
        QCOMPARE(tally.wrongBalance, 0);
        QCOMPARE(tally.badIntegrity, 0);
        QCOMPARE(tally.untold, 0);
        QCOMPARE(tally.leftBehind, 0);
        QCOMPARE(tally.againWrong, 0);
    }
};

int main(int argc, char** argv) {
    if (const std::optional<int> status = runAsChild(argc, argv))
        return *status;
    // Our own options come first and are taken out before Qt Test reads the rest.
    std::vector<char*> rest{argv[0]};
    // Takes the two options out wherever they stand. An option without a value is left for Qt
    // Test, and a value that is not a number reads as 0 and becomes 1.
    for (int i = 1; i < argc; ++i) {
        const QByteArray option = argv[i];
        if ((option == "--rounds" || option == "--lines") && i + 1 < argc) {
            (option == "--rounds" ? roundsPerRoad : linesPerFile) =
                std::max(1, QByteArray(argv[++i]).toInt());
            continue;
        }
        rest.push_back(argv[i]);
    }
    // QCoreApplication keeps a reference to the count and uses the argument array for as long as
    // it lives, so both are locals declared before it.
    int restCount = int(rest.size());
    QCoreApplication application(restCount, rest.data());
    tst_KilledImport test;
    return QTest::qExec(&test, restCount, rest.data());
}

#include "tst_KilledImport.moc"
