#pragma once

// The application started as the executable starts it, with the account screen registered, on a profile of
// its own whose store holds a small set of accounts and transactions: a checking account (US dollars) with
// earlier payees, a split transaction with notes and a check number, and a savings account in euros. "Today"
// is 2024-03-15 (UTC) and the formats are en_US. The list is reached through the main window only: the
// sidebar's rows, the toolbar's buttons, the table and the editor, by mouse and keys.

#include "../shell/ShellFixture.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/PlainSplit.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/UserLocale.h"
#include "shell/MainToolbar.h"
#include "shell/sidebar/SourceList.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"
#include "transactions/AccountViewController.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"

#include <QApplication>
#include <QToolButton>

namespace transactionstest {

inline Date today() {
    return Date::dateWithYear_DL(2024, 3, 15);
}

class WindowFixture {
public:
    // The ledger described above, or its two accounts without any transaction.
    enum Contents { Ledger, AccountsOnly };

    explicit WindowFixture(Contents contents = Ledger) {
        profile.seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        profile.seams.setTimeZone("UTC");
        profile.seams.setLocale(QStringLiteral("en_US"));
        AccountViewController::install();
        profile.launchAndGetStarted();
        fill(contents);
        profile.app().save();
        profile.end();
        // The store is there now: the second start opens it at once and shows all accounts.
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        window()->resize(1100, 640);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        checking = account("Checking");
        savings = account("Savings");
    }

    shelltest::Profile profile;
    Account* checking = nullptr;
    Account* savings = nullptr;

    MainWindow* window() const { return profile.window(); }
    ObjectContext& context() const { return *profile.app().managedObjectContext(); }
    AccountViewController& screen() const {
        return *static_cast<AccountViewController*>(profile.app().accountViewController());
    }
    TransactionsTableController& list() const { return screen().transactionsTableController(); }
    TransactionsTable* table() const { return screen().listView()->table(); }
    EditViewController* editor() const { return screen().listView()->editor(); }

    Account* account(const QString& name) const {
        for (Account* account : Account::allInContext(context()))
            if (account->name() == name)
                return account;
        return nullptr;
    }
    CategoryDL* category(const QString& name) const {
        for (CategoryDL* category : CategoryDL::allInContext(context()))
            if (category->name() == name)
                return category;
        CategoryDL* category = CategoryDL::insertInContext(context());
        category->setName(name);
        return category;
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
    void clickToolbar(const QString& identifier) {
        QAction* item = window()->toolbar()->item(identifier);
        QVERIFY2(item, qPrintable(identifier));
        auto* button = qobject_cast<QToolButton*>(window()->toolbar()->widgetForAction(item));
        QVERIFY2(button && button->isVisible(), qPrintable(identifier));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    int rowTitled(const QString& title) const {
        for (int row = 0; row < list().model()->rowCount(); ++row)
            if (list().model()->rowAt(row).title == title)
                return row;
        return -1;
    }
    QPoint cellCenter(int row, int column) const {
        return table()->visualRect(table()->model()->index(row, column)).center();
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers,
                          cellCenter(row, TransactionListModel::DateColumn));
    }
    void doubleClickRow(int row) {
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {},
                           cellCenter(row, TransactionListModel::DateColumn));
    }
    // Reads every row (heights follow as rows are read) and lets the table settle.
    void readAllRows() {
        for (int row = 0; row < list().model()->rowCount(); ++row)
            list().model()->rowAt(row);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void pressMenuShortcut(const QString& action) {
        QTest::keySequence(window(), window()->menuAction(action)->shortcut());
    }

    // A transaction `daysAgo` days before today, of one part (categorised) or several (a split); "-" names
    // no category.
    using Parts = QList<std::pair<QString, const char*>>;
    Transaction* transaction(Account* account, int daysAgo, const char* amount, const QString& title,
                             const Parts& parts = {}) {
        Transaction* t = Transaction::insertInContext(context());
        t->setAccount(account);
        t->setDate(today().daysAgo_DL(daysAgo));
        t->setAmount(test::dec(amount));
        t->setTitle(title);
        QList<PlainSplit> lines;
        for (const auto& [name, part] : parts)
            lines.append(PlainSplit(name == QLatin1String("-") ? nullptr : category(name), test::dec(part)));
        if (!lines.isEmpty())
            t->setMultipleCategoriesAndAmounts(lines);
        return t;
    }
    static QString text(const QList<PlainSplit>& parts) { return test::FixtureStore::notation(parts); }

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

    void fill(Contents contents) {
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
        Account* checking = newAccount(QStringLiteral("Checking"), QStringLiteral("USD"), "500", "a");
        Account* savings = newAccount(QStringLiteral("Savings"), QStringLiteral("EUR"), "0", "b");
        if (contents == AccountsOnly)
            return;
        transaction(checking, 9, "-40", QStringLiteral("Grocer"), {{"Food", "-40"}});
        transaction(checking, 8, "-35.50", QStringLiteral("Grocer"), {{"Food", "-35.50"}});
        Transaction* rent = transaction(checking, 5, "-900", QStringLiteral("Landlord & Sons"),
                                        {{"Rent", "-850"}, {"Fun", "-30"}, {"-", "-20"}});
        rent->setNotes(QStringLiteral("March, with the <b>parking</b>"));
        Transaction* check = transaction(checking, 3, "-120", QStringLiteral("Plumber"), {{"Home", "-120"}});
        check->setCheckNumber(1042);
        check->setIsFlagged(false);
        Transaction* salary =
            transaction(checking, 2, "2500", QStringLiteral("Employer"), {{"Salary", "2500"}});
        salary->setIsFlagged(false);
        transaction(savings, 1, "-8", QStringLiteral("Cinema"), {{"Fun", "-8"}});
        transaction(savings, 12, "-9", QStringLiteral("Cinema"), {{"Fun", "-9"}});
        category(QStringLiteral("Food"))->setEmoji(QStringLiteral("🛒"));
    }
};

} // namespace transactionstest
