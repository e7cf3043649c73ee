#pragma once

// The application started as the executable starts it, on a profile of its own, with the scheduled
// screen reached from the sidebar. "Today" is Friday 15 March 2024 (UTC), the formats en_US, the home
// currency the US dollar with the euro at half a dollar's rate (one dollar buys half a euro). The store
// holds a checking account in dollars and a savings account in euros; each test adds the scheduled items
// it needs.

#include "../../shell/ShellFixture.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "planning/scheduled/ScheduledController.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "planning/scheduled/ScheduledTable.h"
#include "planning/scheduled/ScheduledTableModel.h"
#include "platform/data/ObjectContext.h"
#include "shell/CommandRouter.h"
#include "shell/MainToolbar.h"
#include "shell/sidebar/SourceList.h"
#include "support/TestSupport.h"
#include "transactions/AccountViewController.h"

#include <QApplication>
#include <QToolButton>

namespace scheduledtest {

inline Date today() {
    return Date::dateWithYear_DL(2024, 3, 15);
}
inline Date inDays(int days) {
    return today().daysLater_DL(days);
}

class ScheduledFixture {
public:
    explicit ScheduledFixture(bool withAccounts = true) {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setTimeZone("UTC");
        profile.seams.setLocale(QStringLiteral("en_US"));
        AccountViewController::install();
        ScheduledScreen::install();
        profile.launchAndGetStarted();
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
        if (withAccounts) {
            checking = newAccount(QStringLiteral("Checking"), QStringLiteral("USD"), "1000", "a");
            savings = newAccount(QStringLiteral("Savings"), QStringLiteral("EUR"), "0", "b");
        }
        save();
        window()->resize(1100, 640);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    shelltest::Profile profile;
    Account* checking = nullptr;
    Account* savings = nullptr;

    AppController& app() const { return profile.app(); }
    MainWindow* window() const { return profile.window(); }
    ObjectContext& context() const { return *app().managedObjectContext(); }
    void save() { app().save(); }

    ScheduledScreen* screen() const { return app().scheduledController(); }
    CommandRouter* router() const { return CommandRouter::of(window()); }
    ScheduledTableModel* model() const { return screen()->controller().model(); }
    ScheduledTable* table() const { return screen()->tableView(); }

    CategoryDL* category(const QString& name) const {
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            if (category->name() == name)
                return category;
        CategoryDL* category = CategoryDL::insertInContext(context());
        category->setName(name);
        return category;
    }

    // A one-off item unless a repeat type is given.
    ScheduledItem* item(const QString& title, const char* amount, const Date& due, Account* account,
                        const QString& repeatType = QString(), qint64 interval = 1) {
        ScheduledItem* item = ScheduledItem::insertInContext(context());
        item->setTitle(title);
        item->setAmount(test::dec(amount));
        item->setNextDueDate(due);
        item->setAccount(account);
        if (!repeatType.isNull()) {
            item->setRepeatType(repeatType);
            item->setRepeatInterval(interval);
        }
        return item;
    }
    ScheduledItem* itemTitled(const QString& title) const {
        for (ScheduledItem* item : ScheduledItem::allInContext(context()))
            if (item->title() == title && !item->isDeleted())
                return item;
        return nullptr;
    }
    QList<Transaction*> transactionsIn(Account* account, const QString& title) const {
        QList<Transaction*> found;
        for (Transaction* transaction : account->orderedTransactions())
            if (transaction->title() == title)
                found.append(transaction);
        return found;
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
    void showScheduled() {
        selectInSidebar(QStringLiteral("Scheduled"));
        QVERIFY(screen());
        QTRY_VERIFY(screen()->isVisible());
    }
    QToolButton* toolbarButton(const QString& identifier) const {
        QAction* item = window()->toolbar()->item(identifier);
        return item ? qobject_cast<QToolButton*>(window()->toolbar()->widgetForAction(item)) : nullptr;
    }
    void clickToolbar(const QString& identifier) {
        QToolButton* button = toolbarButton(identifier);
        QVERIFY2(button && button->isVisible(), qPrintable(identifier));
        QVERIFY2(button->isEnabled(), qPrintable(identifier));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    int rowTitled(const QString& title) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (!model()->isGroupRow(row) && model()->rowAt(row).title == title)
                return row;
        return -1;
    }
    QRect cellRect(int row, int column) const { return table()->visualRect(model()->index(row, column)); }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers,
                          cellRect(row, ScheduledTableModel::CategoryColumn).center());
    }
    void doubleClickRow(int row) {
        const QPoint point = cellRect(row, ScheduledTableModel::CategoryColumn).center();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, point);
    }
    // Clicks the action button ("Pay", "Deposit", "Transfer") of the row.
    void clickActionButton(int row);

    // The rows as "[Group]" and "Title" lines, top to bottom.
    QStringList rowTitles() const {
        QStringList titles;
        for (int row = 0; row < model()->rowCount(); ++row)
            titles.append(model()->isGroupRow(row)
                              ? QStringLiteral("[%1]").arg(model()->index(row, 0).data().toString())
                              : model()->rowAt(row).title);
        return titles;
    }

private:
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
};

} // namespace scheduledtest

#include "planning/scheduled/ScheduledButton.h"

inline void scheduledtest::ScheduledFixture::clickActionButton(int row) {
    const QModelIndex index = model()->index(row, ScheduledTableModel::ActionColumn);
    const QRect button = ScheduledButton::buttonRect(table()->visualRect(index), index.data().toString());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, button.center());
}
