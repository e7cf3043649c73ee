#pragma once

// The application started as the executable starts it, with the preference panes registered, on a profile
// of its own whose store holds a small set of groups and categories, a checking account in US dollars with
// two transactions, a budget and three currencies. "Today" is 2024-03-15 (UTC) and the formats are en_US.
// The panes are reached through the main window only: the Preferences menu item and its shortcut, the
// preferences window's pane buttons, then the panes' own rows, buttons and keys.
//
// Store content:
//   groups "Living" (categories "Rent", "Food & Drink") and "Fun <b>times</b>" (category "Cinema");
//   categories without a group "Salary" and "Gifts" (no emoji on either; "Rent" has 🏠);
//   "Food & Drink" is used by one split line, "Rent" by one whole transaction; "Gifts", "Salary" and
//   "Cinema" by nothing; the budget "March" has a limit of 100 on "Gifts";
//   currencies USD "US Dollar" (home, rate 1), EUR "Euro" (0.5), GBP "British Pound" (0.8): the only ones.

#include "../../shell/ShellFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/PlainSplit.h"
#include "model/Transaction.h"
#include "planning/panes/CategoriesController.h"
#include "planning/panes/CategoriesOutlineView.h"
#include "planning/panes/CategoriesPane.h"
#include "planning/panes/CategoriesView.h"
#include "planning/panes/CurrenciesController.h"
#include "planning/panes/CurrenciesPane.h"
#include "planning/panes/CurrenciesView.h"
#include "planning/panes/PreferencePanes.h"
#include "platform/data/ObjectContext.h"
#include "shell/preferences/PreferencesWindow.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace panestest {

class PanesWindow {
public:
    PanesWindow() {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setTimeZone("UTC");
        profile.seams.setLocale(QStringLiteral("en_US"));
        PreferencePanes::install();
        profile.launchAndGetStarted();
        fill();
        profile.app().save();
        profile.end();
        // The store is there now: the second start opens it at once.
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    ~PanesWindow() {
        PreferencesWindow::resetShared();
        PreferencesWindow::unregisterPane(PreferencesWindow::kCategoriesPane);
        PreferencesWindow::unregisterPane(PreferencesWindow::kCurrenciesPane);
    }

    shelltest::Profile profile;

    MainWindow* window() const { return profile.window(); }
    ObjectContext& context() const { return *profile.app().managedObjectContext(); }
    PreferencesWindow& preferences() const { return PreferencesWindow::shared(window()); }

    // Opens the preferences window with the menu item's shortcut, as a person would.
    void openPreferencesWithShortcut() {
        QAction* item = window()->menuAction(QStringLiteral("preferences"));
        QVERIFY(item);
        QTRY_VERIFY(item->isEnabled());
        QVERIFY(!item->shortcut().isEmpty());
        // The shortcut belongs to the main window: it answers while that window is the active one.
        window()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window());
        QTest::keySequence(window(), item->shortcut());
        QTRY_VERIFY(preferences().isVisible());
        preferences().resize(560, 460);
        QApplication::processEvents();
    }
    // Clicks the preferences window's button of the pane.
    void clickPaneButton(const QString& identifier) {
        auto* buttons = preferences().findChild<QToolBar*>();
        QVERIFY(buttons);
        QAction* button = nullptr;
        for (QAction* action : buttons->actions())
            if (action->objectName() == identifier)
                button = action;
        QVERIFY2(button, qPrintable(identifier));
        auto* widget = qobject_cast<QToolButton*>(buttons->widgetForAction(button));
        QVERIFY(widget && widget->isVisible());
        QTest::mouseClick(widget, Qt::LeftButton);
        QTRY_VERIFY(paneShown(identifier));
    }
    // Only the pane shown is visible in the window.
    bool paneShown(const QString& identifier) const {
        PreferencePane* pane = preferences().pane(identifier);
        return pane && pane->view()->isVisible();
    }

    CategoriesView* categoriesView() const { return preferences().findChild<CategoriesView*>(); }
    CurrenciesView* currenciesView() const { return preferences().findChild<CurrenciesView*>(); }

    CategoryDL* category(const QString& name) const {
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            if (category->name() == name)
                return category;
        return nullptr;
    }
    CategoryGroup* group(const QString& name) const {
        for (CategoryGroup* group : CategoryGroup::allInContext(context()))
            if (group->name() == name)
                return group;
        return nullptr;
    }
    Budget* budget() const { return Budget::allInContext(context()).value(0); }

    // Whether another writer that does not wait would get the store's write lock now, and the main context
    // holds nothing unsaved: what must hold while a question waits for the person.
    bool storeIsFreeWhileAsking() const {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(CoreDataController::storeURL()).constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        const bool free = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return free && !context().hasChanges();
    }

private:
    void fill() {
        ObjectContext& moc = context();
        for (CategoryDL* seeded : CategoryDL::allInContext(moc))
            moc.deleteObject(seeded);
        const QList<std::tuple<const char*, const char*, const char*>> currencies{
            {"USD", "US Dollar", "1"}, {"EUR", "Euro", "0.5"}, {"GBP", "British Pound", "0.8"}};
        QStringList kept;
        for (const auto& [code, name, rate] : currencies) {
            Currency* currency = Currency::withCode(QString::fromLatin1(code), moc);
            if (!currency) {
                currency = Currency::insertInContext(moc);
                currency->setCode(QString::fromLatin1(code));
            }
            currency->setName(QString::fromLatin1(name));
            currency->setRate(test::dec(rate));
            kept.append(QString::fromLatin1(code));
        }
        for (Currency* currency : Currency::allInContext(moc))
            if (!kept.contains(currency->code()))
                moc.deleteObject(currency);
        Global::sharedInstanceInContext(moc)->setHomeCurrencyCode(QStringLiteral("USD"));

        auto* living = CategoryGroup::insertInContext(moc);
        living->setName(QStringLiteral("Living"));
        auto* fun = CategoryGroup::insertInContext(moc);
        fun->setName(QStringLiteral("Fun <b>times</b>"));
        auto make = [&moc](const QString& name, CategoryGroup* group) {
            CategoryDL* category = CategoryDL::insertInContext(moc);
            category->setName(name);
            category->setGroup(group);
            return category;
        };
        CategoryDL* rent = make(QStringLiteral("Rent"), living);
        rent->setEmoji(QStringLiteral("\U0001F3E0"));
        CategoryDL* food = make(QStringLiteral("Food & Drink"), living);
        make(QStringLiteral("Cinema"), fun);
        make(QStringLiteral("Salary"), nullptr);
        CategoryDL* gifts = make(QStringLiteral("Gifts"), nullptr);

        Account* checking = Account::insertInContext(moc);
        checking->setName(QStringLiteral("Checking"));
        checking->setType(QStringLiteral("checking"));
        checking->setCurrencyCode(QStringLiteral("USD"));
        checking->setStartBalance(test::dec("500"));
        checking->setSortKey(QStringLiteral("a"));
        Transaction* landlord = Transaction::insertInContext(moc);
        landlord->setAccount(checking);
        landlord->setDate(Date::dateWithYear_DL(2024, 3, 1));
        landlord->setAmount(test::dec("-900"));
        landlord->setTitle(QStringLiteral("Landlord"));
        landlord->setSingleCategory(rent);
        Transaction* grocer = Transaction::insertInContext(moc);
        grocer->setAccount(checking);
        grocer->setDate(Date::dateWithYear_DL(2024, 3, 5));
        grocer->setAmount(test::dec("-50"));
        grocer->setTitle(QStringLiteral("Grocer"));
        grocer->setMultipleCategoriesAndAmounts(
            {PlainSplit(food, test::dec("-30")), PlainSplit(nullptr, test::dec("-20"))});

        Budget* march = Budget::insertInContext(moc);
        march->setName(QStringLiteral("March"));
        march->setStartDate(Date::dateWithYear_DL(2024, 3, 1));
        march->setMonths(1);
        CategoryLimit* limit = CategoryLimit::insertInContext(moc);
        limit->setBudget(march);
        limit->setCategory(gifts);
        limit->setAmount(test::dec("100"));
    }
};

} // namespace panestest
