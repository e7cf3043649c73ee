// The debug menu of a developer build, added to the real main window: the fake data of an empty database
// (and its refusal on one in use), moving the sample data's dates to the present, the dump into the
// application's own folder, the identifiers and the budget figures.

#include "shell/ShellFixture.h"

#include "import/banksync/AccountsFoundModel.h"
#include "import/banksync/ui/FinishLinkController.h"
#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/Global.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "shell/Screens.h"
#include "shell/developer/DeveloperCommands.h"
#include "shell/developer/DeveloperMenu.h"
#include "shell/developer/FakeDataGenerator.h"
#include "shell/developer/SampleData.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "transactions/AccountViewController.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableView.h"

#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using namespace shelltest;

namespace {

// Fires the debug menu's commands in a real main window and checks what each leaves in the
// database, the alerts, the dump folder or the log. Most tests start with launch(), which makes a
// new profile, fixes its clock, starts the application and adds the menu; they then insert and
// save what the command needs and call trigger() with the name of its action. cleanup() ends the
// profile after each test, so no test sees another's data. The clock stands at 15 March 2026, and
// the dates expected of the sample data follow from it.
const QDateTime kNow(QDate(2026, 3, 15), QTime(10, 0), Qt::UTC);

Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

} // namespace

// Each test launches for itself instead of in an init() slot, because one must install the screens
// first and another must start without the menu being added by hand.
class tst_DeveloperTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Profile> profile_;
    // Only borrowed: cleanup() clears it together with the profile, so it does not point to the
    // menu of an ended application.
    QMenu* menu_ = nullptr;

    // Needs a launched profile, since the context belongs to the running application.
    ObjectContext& context() const { return *profile_->app().managedObjectContext(); }
    // The clock is set before the application starts, so that start-up already sees the fixed day.
    // The menu is added afterwards, because it goes into the menu bar of the main window.
    void launch() {
        profile_ = std::make_unique<Profile>();
        profile_->seams.setNow(kNow);
        profile_->launchAndGetStarted();
        menu_ = DeveloperMenu::addTo(profile_->app());
        QVERIFY(menu_);
        QVERIFY(profile_->window()->menuBar()->actions().contains(menu_->menuAction()));
    }
    // Finds the action by its object name, not by its visible title. If there is none, QVERIFY2
    // reports the name and leaves this helper before the null pointer is used.
    void trigger(const QString& command) {
        QAction* action = menu_->findChild<QAction*>(command);
        QVERIFY2(action, qPrintable(command));
        action->trigger();
    }

private slots:
    // Qt Test runs this after each test function and data row, failed ones included.
    void cleanup() {
        profile_.reset();
        menu_ = nullptr;
    }

    // launch() is not used here because it adds the menu itself. The check holds for either kind
    // of build: the menu that start-up leaves in the menu bar must be there exactly when isDebug()
    // says so.
    void aReleaseBuildHasNoDebugMenu() {
        profile_ = std::make_unique<Profile>();
        profile_->launchAndGetStarted();
        QCOMPARE(profile_->window()->menuBar()->findChild<QMenu*>("debugMenu") != nullptr,
                 AppController::isDebug());
    }

    // Runs the command twice on one database. The first run finds it empty and fills it; the
    // second finds the first run's data and must refuse with an alert.
    void fakeDataFillsOnlyAnEmptyDatabase() {
        launch();
        trigger("generateFakeData");
        QVERIFY(profile_->alerts.isEmpty());
        QCOMPARE(Account::countInContext(context()), qint64(FakeDataGenerator::kAccounts));
        QStringList names;
        for (Account* account : Account::allInContext(context()))
            names.append(account->name());
        // The order of the fetched accounts is not relied on, so the names are sorted before they
        // are compared.
        names.sort();
        QCOMPARE(names, (QStringList{"Account 0", "Account 1", "Account 2", "Account 3", "Account 4"}));
        const Date today = Date::today_DL();
        const qint64 days = today.numberOfDaysAfter_DL(today.monthsAgo_DL(120));
        // 120 months are ten years with two or three leap days, so 3652 or 3653 days; the bounds
        // leave some room around that.
        QVERIFY(days > 3640 && days < 3660);
        const QList<Transaction*> transactions = Transaction::allInContext(context());
        // Three transactions for each day: a span of 3652 days gives 10956.
        QCOMPARE(qint64(transactions.size()), 3 * days);
        for (Transaction* transaction : transactions) {
            // The span includes its first day, 120 months ago, and excludes today, which agrees
            // with the number of days counted above.
            QVERIFY(transaction->date().isEarlierThan_DL(today));
            QVERIFY(transaction->date().isOnOrAfter_dl(today.monthsAgo_DL(120)));
            QVERIFY(transaction->amount() >= Decimal(0) && transaction->amount() <= Decimal(999));
            QVERIFY(transaction->category());
            QCOMPARE(transaction->title(), QString("Fake Transaction"));
        }
        // The command has to save its own work; nothing may be left pending in the context.
        QVERIFY(!context().hasChanges());
        // Lets the window process its events, so that the picture shows the new data.
        QTest::qWait(50);
        screenshot(profile_->window(), "main-window-fake-data");

        // A database in use is left as it is.
        trigger("generateFakeData");
        QCOMPARE(profile_->alerts.size(), 1);
        QCOMPARE(profile_->alerts.first().messageText, QString("For your safety..."));
        QCOMPARE(profile_->alerts.first().informativeText,
                 QString("You can only generate fake data on empty database"));
        // An unchanged count shows that the refused run added nothing.
        QCOMPARE(Transaction::countInContext(context()), 3 * days);
    }

    void theSameSeedMakesTheSameData() {
        launch();
        // Runs the generator directly, without the menu, and returns one text per transaction made
        // of its amount and category name. Sorting makes the lists comparable whatever the fetch
        // order.
        auto amounts = [&](quint64 seed) {
            // Unsaved objects of an earlier run would otherwise be fetched along with this one's;
            // the rollback at the end clears this run's in the same way.
            context().rollback();
            FakeDataGenerator generator(context(), seed);
            generator.generateFakeDataForMonths(1, Date::today_DL());
            QStringList values;
            for (Transaction* transaction : Transaction::allInContext(context()))
                values.append(transaction->amount().toString() + transaction->category()->name());
            values.sort();
            context().rollback();
            return values;
        };
        QCOMPARE(amounts(7), amounts(7));
        // Guards against a generator that ignores its seed, which the comparison above would not
        // notice.
        QVERIFY(amounts(7) != amounts(8));
    }

    void theSampleDataEndsToday_data() {
        // The command acts only if exactly one transaction has the marker title; with none or with
        // two it must leave everything as it was.
        QTest::addColumn<int>("markers");
        QTest::addColumn<Date>("latest");      // of the sample's transactions
        QTest::addColumn<Date>("movedLatest"); // afterwards
        QTest::addColumn<bool>("itemsMove");
        // Dates move by whole months into the current one and keep their day: 20 January becomes
        // 20 March, which is later than the fixed today of 15 March.
        QTest::newRow("two months behind") << 1 << day(2026, 1, 20) << day(2026, 3, 20) << true;
        // Fourteen months forward. The 31st is kept, since March has one too.
        QTest::newRow("a year behind, at a month's end") << 1 << day(2025, 1, 31) << day(2026, 3, 31) << true;
        // The transactions need no move here, but the scheduled items and the budget are still
        // brought up to date.
        QTest::newRow("in the current month") << 1 << day(2026, 3, 2) << day(2026, 3, 2) << true;
        QTest::newRow("no marker") << 0 << day(2026, 1, 20) << day(2026, 1, 20) << false;
        QTest::newRow("two markers") << 2 << day(2026, 1, 20) << day(2026, 1, 20) << false;
    }
    void theSampleDataEndsToday() {
        QFETCH(int, markers);
        QFETCH(Date, latest);
        QFETCH(Date, movedLatest);
        QFETCH(bool, itemsMove);
        launch();
        Account* account = Account::insertInContext(context());
        account->setName("Checking");
        for (int index = 0; index < 3; ++index) {
            Transaction* transaction = Transaction::insertInContext(context());
            transaction->setAccount(account);
            // The dates are the latest one and those 10 and 20 days before it, so index 0 holds
            // the date that the test looks up afterwards.
            transaction->setDate(latest.daysAgo_DL(10 * index));
            // The first transactions get the marker title, as many as the row asks for: with 2
            // markers, indexes 0 and 1, while index 2 stays an ordinary purchase.
            transaction->setTitle(index < markers ? SampleData::kMarkerTitle : QStringLiteral("Coffee"));
            transaction->setAmount(Decimal(-3));
        }
        Budget* budget = Budget::insertInContext(context());
        budget->setName("Sample Budget");
        budget->setStartDate(day(2024, 1, 1));
        budget->setMonths(12);
        // The two due dates lie ten days apart so that the test can tell a common shift from each
        // item being set to today.
        const QList<Date> dues{day(2026, 2, 1), day(2026, 2, 11)};
        for (const Date& due : dues) {
            ScheduledItem* item = ScheduledItem::insertInContext(context());
            item->setTitle("Rent");
            item->setAmount(Decimal(-900));
            item->setNextDueDate(due);
            item->setAccount(account);
        }
        profile_->app().save();
        // Starts the command from a saved state, so that the same check at the end tells whether
        // the command saved its changes.
        QVERIFY(!context().hasChanges());

        trigger("updateDateOnSampleData");
        QCOMPARE(Transaction::dateOfLatestTransactionInContext(context()), std::optional<Date>(movedLatest));
        QList<Date> nextDues;
        for (ScheduledItem* item : ScheduledItem::allInContext(context()))
            nextDues.append(item->nextDueDate());
        // Items are fetched in no promised order, while the expected list runs from early to late.
        std::sort(nextDues.begin(), nextDues.end(),
                  [](const Date& a, const Date& b) { return a.isEarlierThan_DL(b); });
        const Date today = day(2026, 3, 15);
        // The earlier item lands on today, 15 March, and the later one keeps its distance and
        // lands on 25 March. In the rows without a move both keep their February dates.
        QCOMPARE(nextDues, itemsMove ? (QList<Date>{today, today.daysLater_DL(10)}) : dues);
        QCOMPARE(budget->name(), itemsMove ? QString("2026 Budget") : QString("Sample Budget"));
        // A moved budget starts on the first of the month before the current one, here 1 February
        // 2026, and is named after the year.
        QCOMPARE(budget->startDate(), itemsMove ? day(2026, 2, 1) : day(2024, 1, 1));
        QVERIFY(!context().hasChanges());
    }

    void theDumpStaysInTheApplicationsFolder() {
        launch();
        const QString shared = profile_->folder("shared");
        QDir().mkpath(shared);
        // Points the sync folder at another place, so that a dump following this setting would end
        // up there and be found below.
        UserDefaults::standard().setObject(shared, CoreDataController::kSyncFolderKey);
        trigger("dumpDatabase");
        QVERIFY(profile_->alerts.isEmpty());
        const QDir dumps(CoreDataController::dumpFolderPath());
        // The profile is new, so the one file must come from this command.
        QCOMPARE(dumps.entryList(QDir::Files).size(), 1);
        QVERIFY(dumps.absolutePath().startsWith(CoreDataController::applicationSupportFolderPath()));
        const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther;
        // The mask keeps only the read and write bits of group and others. Any of them left over,
        // such as ReadGroup on a file with mode 0640, makes the result non-empty and fails the
        // test.
        QCOMPARE(QFile::permissions(dumps.filePath(dumps.entryList(QDir::Files).first())) & others,
                 QFile::Permissions());
        // Searches the subfolders too, because the application may keep files of its own there;
        // only text files count as a dump.
        QDirIterator everything(shared, QDir::Files, QDirIterator::Subdirectories);
        while (everything.hasNext())
            QVERIFY(!everything.next().endsWith(".txt"));
    }

    void theIdentifiersAreShown() {
        launch();
        trigger("printDatabaseID");
        QCOMPARE(profile_->alerts.size(), 1);
        QCOMPARE(profile_->alerts.first().messageText, QString("Your Tovalinder Database ID is:"));
        QCOMPARE(profile_->alerts.first().informativeText,
                 Global::sharedInstanceInContext(context())->databaseID());
        // No account selected: nothing to show.
        trigger("printSelectedAccount");
        // The count is still 1 from the command before, so this one has raised no alert.
        QCOMPARE(profile_->alerts.size(), 1);
    }

    void theBudgetFiguresNameTheTrackedCategories() {
        launch();
        Budget* budget = Budget::insertInContext(context());
        budget->setName("Home");
        budget->setStartDate(day(2026, 1, 1));
        budget->setMonths(3);
        profile_->app().save();
        // Not every tracked category exists: nothing is shown.
        QVERIFY(DeveloperCommands::budgetFigures(*budget, context()).isEmpty());

        // Creates only the categories that are missing, to avoid duplicates. "DL: Sales" is added
        // as one outside the tracked list, which must not get a line of its own.
        for (const QString& name : DeveloperCommands::trackedCategoryNames() + QStringList{"DL: Sales"})
            if (!CategoryDL::findByName(name, context()))
                CategoryDL::insertInContext(context())->setName(name);
        profile_->app().save();
        const QString figures = DeveloperCommands::budgetFigures(*budget, context());
        // Accepts the line at the start or after a line break, so that a longer name that merely
        // ends in "Dining Out" does not match.
        QVERIFY(figures.startsWith("Dining Out: 0\n") || figures.contains("\nDining Out: 0\n"));
        QVERIFY(figures.endsWith("Everything Else: 0\n"));
        QVERIFY(!figures.contains("DL: Sales"));
        // One line for each tracked category and one for everything else, each ended by a line
        // break.
        QCOMPARE(figures.count('\n'), DeveloperCommands::trackedCategoryNames().size() + 1);

        // With All Accounts selected the command does nothing.
        trigger("dumpBudgetData");
        QVERIFY(profile_->alerts.isEmpty());
    }

    void theAccountsFoundSheetOpensWithOneMadeUpAccount() {
        launch();
        trigger("debugAddFlow");
        auto* sheet = profile_->window()->findChild<FinishLinkController*>();
        QVERIFY(sheet);
        // The sheet may appear only after control returns to the event loop, so its visibility is
        // polled.
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), profile_->window());
        QCOMPARE(sheet->accountsFound().size(), 1);
        const AccountHash& account = sheet->accountsFound().first();
        QCOMPARE(account.accountID, QStringLiteral("abc"));
        QCOMPARE(account.name, QStringLiteral("Citi Dividend World MasterCard : 1232"));
        QCOMPARE(account.mask, QStringLiteral("abcd"));
        // The expected balance is made from text, so no rounding of a floating-point literal can
        // enter the comparison.
        QCOMPARE(account.currentBalance, Decimal::fromString(QStringLiteral("123.4")));
        QCOMPARE(sheet->model()->rowCount(), 1);
        QCOMPARE(Account::countInContext(context()), qint64(0)); // nothing is linked by opening it
        sheet->reject();
        // A sheet that was only hidden would still be found as a child, so this waits until it is
        // really gone from the window.
        QTRY_VERIFY(!profile_->window()->findChild<FinishLinkController*>());
    }

    // Last: the account screen it reads stays installed for the rest of the process.
    void theSelectedTransactionsAreLogged() {
        // Must come before launch(), so that the main window is built with the real account
        // screen, which the cast below relies on.
        Screens::installAll();
        launch();
        Account* checking = Account::insertInContext(context());
        checking->setName(QStringLiteral("Checking"));
        checking->setType(QStringLiteral("checking"));
        checking->setCurrencyCode(QStringLiteral("USD"));
        // Both transactions share amount and date; only the title tells them apart in the log.
        for (const char* title : {"Bakery", "Cinema"}) {
            Transaction* transaction = Transaction::insertInContext(context());
            transaction->setAccount(checking);
            transaction->setTitle(QString::fromLatin1(title));
            transaction->setAmount(Decimal(-7));
            transaction->setDate(day(2026, 3, 2));
        }
        profile_->app().save();
        QVERIFY(!context().hasChanges());
        // The person picks the account in the sidebar: it is offered as soon as the save returns.
        SourceList* sidebar = profile_->window()->sourceList();
        const QModelIndex row =
            sidebar->sidebarModel()->indexOf(SidebarNode::Kind::Account, checking->objectID());
        QVERIFY(row.isValid());
        // visualRect() is given in viewport coordinates, so the click has to go to the viewport
        // and not to the list itself.
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(row).center());
        QVERIFY(profile_->app().isShowingAccountViewForAccount());
        // The static cast is unchecked. It holds because the screens were installed and the line
        // before confirmed that an account is showing.
        auto* screen = static_cast<AccountViewController*>(profile_->app().accountViewController());
        QCOMPARE(screen->account(), checking);
        screen->transactionsView()
            ->findChild<TransactionsTableView*>(QStringLiteral("listView"))
            ->findChild<TransactionsTable*>()
            ->selectAll();
        // The command reads the screen's selection, so the test waits until both rows have arrived
        // there.
        QTRY_COMPARE(screen->selectedTransactions().size(), 2);

        // A Qt message handler is a plain function pointer, so the lambda can capture nothing and
        // needs a list with static storage.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
        trigger("printSelectedTransactions");
        // The earlier handler is put back before any check, so that a failure is reported as usual
        // and an early return cannot leave this one installed.
        qInstallMessageHandler(previous);
        // Other messages may be logged meanwhile; only the one with this heading counts.
        const QStringList lines = logged.filter(QStringLiteral("selected transaction:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().startsWith(QStringLiteral("selected transaction:\n")));
        // One break after the heading and one between the two transactions, with none at the end.
        QCOMPARE(lines.first().count(u'\n'), 2);
        QVERIFY(lines.first().contains(QStringLiteral("\"Bakery\" -7")));
        QVERIFY(lines.first().contains(QStringLiteral("\"Cinema\" -7")));
    }
};

QTEST_MAIN(tst_DeveloperTools)
#include "tst_DeveloperTools.moc"
