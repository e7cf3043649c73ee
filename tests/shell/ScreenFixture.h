#pragma once

// What the tests of a screen in the real main window share: the application started as the executable
// starts it, on a profile of its own, on a fixed day ("today" is Friday 15 March 2024, noon UTC), in the
// time zone UTC with the formats en_US. The records a screen test makes are made here in one line each,
// and the window is reached as a person reaches it: by the sidebar's rows and the toolbar's buttons.

#include "ShellFixture.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ScheduledItem.h"
#include "platform/data/ObjectContext.h"
#include "shell/MainToolbar.h"
#include "shell/sidebar/SourceList.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QToolButton>

namespace shelltest {

class ScreenFixture {
public:
    static Date today() { return Date::dateWithYear_DL(2024, 3, 15); }

    ScreenFixture() {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setTimeZone("UTC");
        profile.seams.setLocale(QStringLiteral("en_US"));
    }

    Profile profile;

    AppController& app() const { return profile.app(); }
    MainWindow* window() const { return profile.window(); }
    ObjectContext& context() const { return *app().managedObjectContext(); }
    void save() { app().save(); }

    // The launched window at the size the screen tests lay out for, active.
    void showWindow() {
        window()->resize(1100, 640);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // The home currency is the US dollar, the euro at half its rate (one dollar buys half a euro).
    void useDollarsAndEuros() {
        Global::sharedInstanceInContext(context())->setHomeCurrencyCode(QStringLiteral("USD"));
        for (const auto& [code, rate] : {std::pair{"USD", "1"}, std::pair{"EUR", "0.5"}}) {
            Currency* currency = Currency::withCode(QString::fromLatin1(code), context());
            if (!currency) {
                currency = Currency::insertInContext(context());
                currency->setCode(QString::fromLatin1(code));
                currency->setName(QString::fromLatin1(code));
            }
            currency->setRate(test::dec(rate));
        }
    }
    // A checking account, placed in the sidebar by its sort key.
    Account* newAccount(const QString& name, const QString& currencyCode, const char* startBalance,
                        const QString& sortKey) {
        Account* account = Account::insertInContext(context());
        account->setName(name);
        account->setType(QStringLiteral("checking"));
        account->setCurrencyCode(currencyCode);
        account->setStartBalance(test::dec(startBalance));
        account->setSortKey(sortKey);
        return account;
    }
    Account* account(const QString& name) const {
        for (Account* account : Account::allInContext(context()))
            if (account->name() == name)
                return account;
        return nullptr;
    }
    // The category of that name, made when there is none.
    CategoryDL* category(const QString& name) const {
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            if (category->name() == name)
                return category;
        CategoryDL* category = CategoryDL::insertInContext(context());
        category->setName(name);
        return category;
    }

    // A scheduled item of the account that repeats every month, next due `dueInDays` days from today.
    ScheduledItem* monthlyItem(const QString& title, const char* amount, Account* account, int dueInDays) {
        ScheduledItem* item = ScheduledItem::insertInContext(context());
        item->setTitle(title);
        item->setAmount(test::dec(amount));
        item->setAccount(account);
        item->setNextDueDate(today().daysAgo_DL(-dueInDays));
        item->setRepeatType(QStringLiteral("Month"));
        item->setRepeatInterval(1);
        return item;
    }
    // A budget of one month from `start` that limits Food to 300 spent.
    Budget* foodBudget(const QString& name, const Date& start) {
        Budget* budget = Budget::insertInContext(context());
        budget->setName(name);
        budget->setStartDate(start);
        budget->setMonths(1);
        CategoryLimit* limit = CategoryLimit::insertInContext(context());
        limit->setBudget(budget);
        limit->setCategory(category(QStringLiteral("Food")));
        limit->setAmount(test::dec("-300"));
        return budget;
    }

    // Clicks the sidebar's row of that title.
    void selectInSidebar(const QString& title) {
        SourceList* sidebar = window()->sourceList();
        const QModelIndexList rows = sidebar->model()->match(
            sidebar->model()->index(0, 0), Qt::DisplayRole, title, -1, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(rows.size() == 1, qPrintable(title));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                          sidebar->visualRect(rows.first()).center());
        QCoreApplication::processEvents();
    }
    QToolButton* toolbarButton(const QString& identifier) const {
        QAction* item = window()->toolbar()->item(identifier);
        return item ? qobject_cast<QToolButton*>(window()->toolbar()->widgetForAction(item)) : nullptr;
    }
    // Clicks the toolbar's button, which must be shown and enabled.
    void clickToolbar(const QString& identifier) {
        QToolButton* button = toolbarButton(identifier);
        QVERIFY2(button && button->isVisible(), qPrintable(identifier));
        QVERIFY2(button->isEnabled(), qPrintable(identifier));
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

} // namespace shelltest
