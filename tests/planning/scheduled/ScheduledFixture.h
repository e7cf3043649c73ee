#pragma once

// The application started as the executable starts it, on a profile of its own (see ScreenFixture: today
// is Friday 15 March 2024, UTC, en_US), with the scheduled screen reached from the sidebar. The home
// currency is the US dollar with the euro at half a dollar's rate (one dollar buys half a euro). The store
// holds a checking account in dollars and a savings account in euros; each test adds the scheduled items
// it needs.

#include "../../shell/ScreenFixture.h"

#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "planning/scheduled/ScheduledController.h"
#include "planning/scheduled/ScheduledScreen.h"
#include "planning/scheduled/ScheduledSheetController.h"
#include "planning/scheduled/ScheduledTable.h"
#include "planning/scheduled/ScheduledTableModel.h"
#include "shell/CommandRouter.h"
#include "transactions/AccountViewController.h"

namespace scheduledtest {

inline Date today() {
    return shelltest::ScreenFixture::today();
}
inline Date inDays(int days) {
    return today().daysLater_DL(days);
}
// Focuses the field and types the text over what it holds.
inline void typeOver(QWidget* field, const QString& text) {
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

class ScheduledFixture : public shelltest::ScreenFixture {
public:
    explicit ScheduledFixture(bool withAccounts = true) {
        AccountViewController::install();
        ScheduledScreen::install();
        profile.launchAndGetStarted();
        useDollarsAndEuros();
        if (withAccounts) {
            checking = newAccount(QStringLiteral("Checking"), QStringLiteral("USD"), "1000", "a");
            savings = newAccount(QStringLiteral("Savings"), QStringLiteral("EUR"), "0", "b");
        }
        save();
        showWindow();
    }

    Account* checking = nullptr;
    Account* savings = nullptr;

    ScheduledScreen* screen() const { return app().scheduledController(); }
    // The sheet that adds and edits scheduled items, once the screen has made it.
    ScheduledSheetController* itemSheet() const { return window()->findChild<ScheduledSheetController*>(); }
    CommandRouter* router() const { return CommandRouter::of(window()); }
    ScheduledTableModel* model() const {
        return qobject_cast<ScheduledTableModel*>(screen()->tableView()->model());
    }
    ScheduledTable* table() const { return screen()->tableView(); }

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

    void showScheduled() {
        selectInSidebar(QStringLiteral("Scheduled"));
        QVERIFY(screen());
        QTRY_VERIFY(screen()->isVisible());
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
};

} // namespace scheduledtest

#include "planning/scheduled/ScheduledButton.h"

inline void scheduledtest::ScheduledFixture::clickActionButton(int row) {
    const QModelIndex index = model()->index(row, ScheduledTableModel::ActionColumn);
    const QRect button = ScheduledButton::buttonRect(table()->visualRect(index), index.data().toString());
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, button.center());
}
