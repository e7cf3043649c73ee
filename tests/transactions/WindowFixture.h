#pragma once

// The application started as the executable starts it (see ScreenFixture: today is 2024-03-15, UTC, en_US),
// with the account screen registered, on a profile of its own whose store holds a small set of accounts
// and transactions: a checking account (US dollars) with earlier payees, a split transaction with notes
// and a check number, and a savings account in euros. The list is reached through the main window only:
// the sidebar's rows, the toolbar's buttons, the table and the editor, by mouse and keys.

#include "../shell/ScreenFixture.h"

#include "model/PlainSplit.h"
#include "model/Transaction.h"
#include "platform/foundation/UserLocale.h"
#include "support/FixtureStore.h"
#include "transactions/AccountViewController.h"
#include "transactions/EditViewController.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"

#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace transactionstest {

inline Date today() {
    return shelltest::ScreenFixture::today();
}

class WindowFixture : public shelltest::ScreenFixture {
public:
    // The ledger described above, or its two accounts without any transaction.
    enum Contents { Ledger, AccountsOnly };

    // In the formats of another locale when one is named.
    explicit WindowFixture(Contents contents = Ledger, const QString& locale = {}) {
        if (!locale.isEmpty())
            profile.seams.setLocale(locale);
        AccountViewController::install();
        profile.launchAndGetStarted();
        fill(contents);
        save();
        profile.end();
        // The store is there now: the second start opens it at once and shows all accounts.
        profile.launch();
        QTRY_VERIFY(profile.mainWindowShown());
        showWindow();
        checking = account("Checking");
        savings = account("Savings");
    }

    Account* checking = nullptr;
    Account* savings = nullptr;

    AccountViewController& screen() const {
        return *static_cast<AccountViewController*>(profile.app().accountViewController());
    }
    TransactionsTableController& list() const { return screen().transactionsTableController(); }
    // The account's list, and the search results (none before the first search), as the screen holds them.
    TransactionsTableView* listView() const { return tableView(QStringLiteral("listView")); }
    TransactionsTableView* searchView() const { return tableView(QStringLiteral("searchView")); }
    TransactionsTable* table() const { return listView()->findChild<TransactionsTable*>(); }
    EditViewController* editor() const { return listView()->findChild<EditViewController*>(); }
    // The editor's buttons.
    QPushButton* splitButton() const {
        return editor()->findChild<QPushButton*>(QStringLiteral("splitButton"));
    }
    QToolButton* disclosureButton() const {
        return editor()->findChild<QToolButton*>(QStringLiteral("disclosureButton"));
    }

    int rowTitled(const QString& title) const {
        for (int row = 0; row < list().model()->rowCount(); ++row)
            if (list().model()->rowAt(row).title() == title)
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
    // Every figure and text the list shows, row by row: each column as drawn and what the description
    // and category cells draw besides.
    static QStringList shownRows(TransactionListModel& model) {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < TransactionListModel::ColumnCount; ++column)
                cells.append(model.index(row, column).data().toString());
            const QModelIndex first = model.index(row, 0);
            cells.append(first.data(TransactionListModel::TitleRole).toString());
            cells.append(first.data(TransactionListModel::FlagRole).toString());
            cells.append(first.data(TransactionListModel::CategoryLabelsRole).toStringList().join(u'/'));
            cells.append(first.data(TransactionListModel::CategoryAmountsRole).toStringList().join(u'/'));
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
    // The main menu's item of that text (without its mnemonic) as it shows once its menu has opened;
    // picked (while the menu is open, as the offscreen platform leaves no focus once a menu closes) when
    // asked.
    enum Pick { Look, PickIt };
    QAction* openedMenuItem(const QString& menuTitle, const QString& itemText, Pick pick = Look) const {
        for (QAction* entry : window()->menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu || entry->text() != menuTitle)
                continue;
            menu->popup(window()->mapToGlobal(QPoint(10, 10)));
            QAction* found = nullptr;
            for (QAction* item : menu->actions())
                if (QString(item->text()).remove(u'&') == itemText)
                    found = item;
            if (found && pick == PickIt)
                found->trigger();
            menu->close();
            return found;
        }
        return nullptr;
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
    TransactionsTableView* tableView(const QString& name) const {
        return screen().transactionsView()->findChild<TransactionsTableView*>(name);
    }
    void fill(Contents contents) {
        useDollarsAndEuros();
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
