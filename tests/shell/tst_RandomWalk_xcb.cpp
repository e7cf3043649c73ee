// A person let loose on the main window (RandomWalker.h) on a small store: after every step the process
// lives and no warning of a broken model or widget is printed; at the end the store opens in a fresh
// context, passes its integrity check, and every account's balance is its start balance plus the sum of its
// lines, each split's lines adding up to its amount.
//
// Each walk runs in a child process, this program started again with TOVALINDER_WALK set, so that an abort
// or a crash is reported with the walk's seed and steps. The same child form runs for as long as asked from
// scripts/random-walk:
//   TOVALINDER_WALK=<seed>:<steps>     a walk of that many steps from the seed
//   TOVALINDER_WALK=replay:<file>      the steps of the file, one a line, as a failed walk printed them
// Every fault a walk found is kept below as the replay of its steps.

#include "RandomWalker.h"
#include "ScreenFixture.h"

#include "model/ModelSchema.h"
#include "model/Transaction.h"
#include "platform/data/PersistentStore.h"
#include "shell/Screens.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace shelltest;
using walktest::RandomWalker;

namespace {

// Lines of the walk go to the standard output at once, so that a crash leaves every step before it.
void printLine(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The regions a walk runs in, one per seed: the typed texts are in several regions' forms either way.
const QStringList& regions() {
    static const QStringList all{QStringLiteral("en_US"), QStringLiteral("de_DE"), QStringLiteral("fr_FR"),
                                 QStringLiteral("en_GB"), QStringLiteral("ja_JP")};
    return all;
}

// Checking (US dollars) with earlier payees, a split and a check; Savings in euros; a monthly rent to pay;
// a budget of March and one of January that has ended. The first run is made in en_US, the walk's region
// applies from the second launch.
class WalkFixture : public ScreenFixture {
public:
    explicit WalkFixture(const QString& region) {
        Screens::installAll();
        profile.launchAndGetStarted();
        useDollarsAndEuros();
        Account* checking = newAccount(QStringLiteral("Checking"), QStringLiteral("USD"), "500", "a");
        Account* savings = newAccount(QStringLiteral("Savings"), QStringLiteral("EUR"), "0", "b");
        transaction(checking, 9, "Grocer", {{"Food", "-40"}});
        transaction(checking, 5, "Landlord & Sons", {{"Rent", "-850"}, {"Fun", "-30"}, {"", "-20"}})
            ->setNotes(QStringLiteral("March, with the <b>parking</b>"));
        transaction(checking, 3, "Plumber", {{"Home", "-120"}})->setCheckNumber(1042);
        transaction(checking, 2, "Employer", {{"Salary", "2500"}})->setIsFlagged(true);
        transaction(savings, 1, "Cinema", {{"Fun", "-8"}});
        monthlyItem(QStringLiteral("Rent"), "-900", checking, 10);
        foodBudget(QStringLiteral("March"), Date::dateWithYear_DL(2024, 3, 1));
        foodBudget(QStringLiteral("January"), Date::dateWithYear_DL(2024, 1, 1));
        save();
        profile.end();
        profile.seams.setLocale(region);
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        showWindow();
    }

    Transaction* transaction(Account* account, int daysAgo, const QString& title,
                             const QList<std::pair<QString, const char*>>& parts) {
        Transaction* t = Transaction::insertInContext(context());
        t->setAccount(account);
        t->setDate(today().daysAgo_DL(daysAgo));
        t->setTitle(title);
        QList<PlainSplit> lines;
        Decimal amount;
        for (const auto& [name, part] : parts) {
            lines.append(PlainSplit(name.isEmpty() ? nullptr : category(name), test::dec(part)));
            amount = amount + test::dec(part);
        }
        t->setAmount(amount);
        if (lines.size() == 1)
            t->setSingleCategory(lines.first().category());
        else
            t->setMultipleCategoriesAndAmounts(lines);
        return t;
    }
};

// Warnings that tell of a broken model or widget: Qt's own (a model tester's finding, a widget or painter
// misused), not the application's log lines. The window system's notes are not faults of ours.
bool tellsOfABrokenModelOrWidget(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category.startsWith(QLatin1String("qt.qpa")) || category.startsWith(QLatin1String("qt.xkb")) ||
        category.startsWith(QLatin1String("qt.accessibility")))
        return false;
    if (category.startsWith(QLatin1String("qt.")))
        return true;
    static const QRegularExpression qtClass(QStringLiteral("^Q[A-Z][A-Za-z]+(::|:| )"));
    return qtClass.match(text).hasMatch() || text.contains(QLatin1String("ASSERT"));
}

// The store as a later launch finds it: checked page by page, and every balance its parts' sum.
QStringList faultsOfStore(const QString& path) {
    QStringList faults;
    if (!QFile::exists(path))
        return {QStringLiteral("the store is gone: ") + path};
    if (const std::optional<Error> broken = PersistentStore::checkIntegrity(path))
        faults.append(QStringLiteral("integrity: ") + broken->localizedDescription);
    Error error;
    const std::shared_ptr<PersistentStore> store =
        PersistentStore::open(path, ModelSchema::dataModel(), &error);
    if (!store)
        return faults << QStringLiteral("the store does not open: ") + error.localizedDescription;
    const std::unique_ptr<ObjectContext> context = store->newContext();
    for (Account* account : Account::allInContext(*context)) {
        Decimal lines = account->startBalance();
        for (Transaction* t : account->transactions()) {
            const QList<PlainSplit> parts = t->splits();
            Decimal sum;
            for (const PlainSplit& part : parts)
                sum = sum + part.amount();
            if (parts.size() > 1 && sum != t->amount())
                faults.append(QStringLiteral("%1: the lines of \"%2\" add up to %3, its amount is %4")
                                  .arg(account->name(), t->title(), sum.toString(), t->amount().toString()));
            lines = lines + t->amount();
        }
        if (account->balance() != lines)
            faults.append(QStringLiteral("%1: balance %2, its lines add up to %3")
                              .arg(account->name(), account->balance().toString(), lines.toString()));
    }
    return faults;
}

// No step for this long: the window hangs (a loop that never ends, a wait on itself).
constexpr int kStuckSeconds = 60;

// The steps of each seeded walk of the suite, and how long a whole walk may take. The sanitizers make every
// step several times slower, so their build walks fewer steps in the same time.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStepsAWalk = 60;
#else
constexpr int kStepsAWalk = 200;
#endif
constexpr int kLongestWalkMilliseconds = 900'000;

} // namespace

// ---- The child: one walk in this process
class WalkChild : public QObject {
    Q_OBJECT
public:
    explicit WalkChild(QString form) : form_(std::move(form)) {}

private slots:
    void walk();

private:
    QString form_;
};

namespace {
RandomWalker* runningWalk = nullptr;
QtMessageHandler previousHandler = nullptr;
} // namespace

void WalkChild::walk() {
    quint32 seed = 0;
    int steps = 0;
    QStringList replay;
    if (form_.startsWith(QLatin1String("replay:"))) {
        QFile file(form_.mid(7));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        replay = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Printed lines read back as they were printed: "step 12: key | Tab".
        static const QRegularExpression numbered(QStringLiteral("^step \\d+: "));
        for (QString& line : replay)
            line.remove(numbered);
        replay.removeIf([](const QString& line) { return line.startsWith(QLatin1String("  (")); });
    } else {
        seed = form_.section(QLatin1Char(':'), 0, 0).toUInt();
        steps = form_.section(QLatin1Char(':'), 1, 1).toInt();
    }
    const QString region = regions().at(int(seed % regions().size()));
    printLine(QStringLiteral("walk seed %1, %2 steps, region %3").arg(seed).arg(steps).arg(region));

    WalkFixture fixture(region);
    if (QTest::currentTestFailed())
        return;
    // A person answers the alerts and confirmations on the screen; file and print panels get a fixture
    // file, a folder of their own or a cancel.
    fixture.profile.seams.setAlertAnswerer(nullptr);
    // The bank file to open is a copy of the walk's own: an export that chose it writes over the copy.
    const QString saves = fixture.profile.folder(QStringLiteral("saves"));
    QDir().mkpath(saves);
    const QString bankFile = saves + QStringLiteral("/bank.qif");
    QVERIFY(QFile::copy(QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/import/fixtures/bank.qif"), bankFile));
    RandomWalker walker(fixture.window(), seed, steps, replay, printLine);
    fixture.profile.seams.setFileDialogAnswerer(
        [&](const FileDialogRequest& request) { return walker.answerFile(request, bankFile, saves); });
    fixture.profile.seams.setPrintDialogAnswerer(
        [&](QPrinter& printer) { return walker.answerPrint(printer, saves + QStringLiteral("/walk.pdf")); });

    // The commands that end the session are left out of the walk; a quit the keys still reach ends the
    // walk there. Any other end of the process (a store that cannot go on) is a fault.
    fixture.profile.seams.setProcessExit([&walker](int status) {
        if (status == 0)
            walker.endAfterThisStep(QStringLiteral("the application quit"));
        else
            walker.fail(QStringLiteral("the application ended the process (status %1)").arg(status));
    });
    runningWalk = &walker;
    previousHandler =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            printLine(QStringLiteral("  log: ") + text);
            if (runningWalk && tellsOfABrokenModelOrWidget(type, context, text))
                runningWalk->fail(text);
        });
    std::atomic<bool> over{false};
    std::thread watchdog([&over, &walker] {
        int last = -1;
        int quiet = 0;
        while (!over) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const int now = walker.stepsTaken();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            if (quiet >= kStuckSeconds) {
                printLine(QStringLiteral("FAIL: no step for %1 s after step %2").arg(kStuckSeconds).arg(now));
                std::abort();
            }
        }
    });
    const QString failure = walker.run();
    over = true;
    watchdog.join();
    runningWalk = nullptr;
    qInstallMessageHandler(previousHandler);
    if (!failure.isEmpty()) {
        printLine(QStringLiteral("FAIL: ") + failure);
        QFAIL(qPrintable(failure));
    }

    const QString store = CoreDataController::storeURL();
    fixture.profile.end();
    const QStringList faults = faultsOfStore(store);
    for (const QString& fault : faults)
        printLine(QStringLiteral("FAIL: ") + fault);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    printLine(QStringLiteral("walk sound after %1 steps").arg(walker.stepsTaken()));
}

// ---- The parent: walks in child processes
class tst_RandomWalk_xcb : public QObject {
    Q_OBJECT

private slots:
    void walkLeavesTheWindowAndTheStoreSound_data();
    void walkLeavesTheWindowAndTheStoreSound();
};

void tst_RandomWalk_xcb::walkLeavesTheWindowAndTheStoreSound_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("steps"); // a replay's steps, one a line
    for (const quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %u", seed) << QStringLiteral("%1:%2").arg(seed).arg(kStepsAWalk) << QString();
    // Edit's text commands with the focus on a widget that has no text to cut or paste.
    QTest::newRow("Edit > Paste, the focus on the list")
        << QString() << "key | Left\ntype | x\nwait\nmenu | Edit\nkey | Ctrl+A\npopup | Paste\n";
    QTest::newRow("Edit > Cut, the focus on the sidebar's add button")
        << QString()
        << "key | End\nkey | Escape\nkey | Return\nkey | Backspace\nmenu | Transaction\n"
           "popup | Match Transactions\nclick | QPushButton |  | OK | 0 | 39,11\n"
           "click | TransactionsTable |  |  | 0 | 80,59\nclick | FlatButton | sidebarAddButton |  | 0 | "
           "109,14\n"
           "popup | Link a Bank...\nclick | QPushButton |  | OK | 0 | 39,11\nmenu | Edit\nwait\nkey | End\n"
           "popup | Cut\n";
    // The category chooser clicked with a new name typed: the question of creating it closed the opening
    // menu, whose loop then ran on with nothing shown.
    QTest::newRow("the category chooser, a new name typed")
        << QString()
        << "sidebar | Checking\nclick | QToolButton |  | Transfer | 0 | 19,15\n"
           "click | QLineEdit |  | Uncategorized | 0 | 154,10\ntype | Ent\nclick | QToolButton |  |  | 1 | "
           "11,11\n";
}

void tst_RandomWalk_xcb::walkLeavesTheWindowAndTheStoreSound() {
    QFETCH(QString, form);
    QFETCH(QString, steps);
    QTemporaryDir folder;
    if (!steps.isEmpty()) {
        QFile file(folder.filePath(QStringLiteral("replay")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(steps.toUtf8());
        form = QStringLiteral("replay:") + file.fileName();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVALINDER_WALK"), form);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(kLongestWalkMilliseconds);
    if (!ended)
        child.kill();
    child.waitForFinished();
    const QString output = QString::fromUtf8(child.readAll());
    const bool sound = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                       output.contains(QLatin1String("walk sound after"));
    if (!sound) {
        // The steps to replay, and what tells why the walk ended: its failures, the signal, the frames of
        // our own code on the stacks, the last lines it logged.
        QStringList steps;
        QStringList why;
        QStringList logged;
        static const QRegularExpression ending(
            QStringLiteral("^(FAIL|\\*\\*\\* |Received signal|#\\d+ +0x[0-9a-f]+ in (?!.* from /lib/)(?!.* "
                           "at \\.)(?!__))"));
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("step ")) || line.startsWith(QLatin1String("answer-")))
                steps.append(line);
            else if (line.startsWith(QLatin1String("  log: ")))
                logged.append(line);
            else if (ending.match(line).hasMatch())
                why.append(line);
        }
        why = logged.mid(qMax(0, int(logged.size()) - 10)) + why;
        QFAIL(qPrintable(QStringLiteral("the walk %1 %2:\n%3\n-- its steps, to replay:\n%4")
                             .arg(form,
                                  !ended ? QStringLiteral("hung")
                                  : child.exitStatus() == QProcess::CrashExit
                                      ? QStringLiteral("crashed")
                                      : QStringLiteral("failed (exit %1)").arg(child.exitCode()),
                                  why.join(QLatin1Char('\n')), steps.join(QLatin1Char('\n')))));
    }
}

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    const QString form = qEnvironmentVariable("TOVALINDER_WALK");
    if (!form.isEmpty()) {
        WalkChild child(form);
        char* only[] = {argv[0]};
        return QTest::qExec(&child, 1, only);
    }
    tst_RandomWalk_xcb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RandomWalk_xcb.moc"
