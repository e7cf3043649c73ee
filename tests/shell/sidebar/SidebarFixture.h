/*
 * Gives the sidebar tests a real store in a temporary folder and points the process-wide state
 * (clock, settings file, main context) at it for as long as the fixture lives. A test inserts
 * records through the helpers, calls save() and then asks for model(). The record helpers change
 * the context alone, so records reach the store at the next save(). Since that state is global,
 * two fixtures must not be alive at once. The functions in sidebar_test read a finished model back
 * as text or by title.
 */
#pragma once

#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryLimit.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/sidebar/SidebarModel.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A store of its own as the main context, today fixed at 15 March 2024, the home currency USD (rate 1)
// beside EUR (0.5) and GBP (0.8), settings in a file of the test's own; records are made and saved in one
// line each. Every model made through it is watched by QAbstractItemModelTester for its whole life.
class SidebarFixture {
public:
    // The clock and the settings file are replaced before the store is opened, so that whatever is
    // made from here on meets the fixed day and the test's own settings.
    SidebarFixture() {
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        UserDefaults::useFileForTesting(folder_.filePath(QStringLiteral("settings.ini")));
        Error error;
        store_ = PersistentStore::open(folder_.filePath(QStringLiteral("store.sqlite")),
                                       ModelSchema::dataModel(), &error);
        DL_ASSERT(store_ != nullptr, "test store opens");
        context_ = store_->newContext(&error);
        ObjectContext::setMainContext(context_.get());
        Global::insertInContext(*context_)->setHomeCurrencyCode(QStringLiteral("USD"));
        // This call is given no context, so the main context is set and the home currency written
        // before it.
        Global::connectHomeCurrencyToFormatters();
        currency("USD", "1");
        currency("EUR", "0.5");
        currency("GBP", "0.8");
        save();
    }
    // The testers go before the models they watch, and the models before the context they were
    // made with. The global pointer is cleared while the context still exists, and the settings
    // leave the folder before it is removed.
    ~SidebarFixture() {
        testers_.clear();
        models_.clear();
        ObjectContext::setMainContext(nullptr);
        UserDefaults::useFileForTesting(QString());
        Clock::setFixedNow(std::nullopt);
    }

    ObjectContext& context() { return *context_; }
    PersistentStore& store() { return *store_; }
    static Date day(int year, int month, int dayOfMonth) {
        return Date::dateWithYear_DL(year, month, dayOfMonth);
    }
    // Must stay the day that the constructor gives the clock: payments without a date fall on it.
    static Date today() { return day(2024, 3, 15); }

    // Made on the first call, so a test can fill the store beforehand; later calls return the same
    // model.
    SidebarModel& model() {
        if (models_.empty()) {
            models_.push_back(std::make_unique<SidebarModel>(*context_));
            testers_.push_back(std::make_unique<QAbstractItemModelTester>(
                models_.back().get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
        }
        return *models_.back();
    }

    void currency(const char* code, const char* rate) {
        Currency* record = Currency::insertInContext(*context_);
        record->setCode(code);
        record->setName(code);
        record->setRate(test::dec(rate));
    }
    // No index is set here; a test that depends on a certain order sets it on the returned
    // account.
    Account* account(const QString& name, const char* code = "USD", const char* start = "0",
                     const char* type = "checking", bool closed = false) {
        Account* record = Account::insertInContext(*context_);
        record->setName(name);
        record->setType(type);
        record->setCurrencyCode(code);
        record->setStartBalance(test::dec(start));
        record->setIsClosed(closed);
        return record;
    }
    // A negative amount is spending and a positive one income. A null category leaves the payment
    // outside the categories that limits are set on.
    Transaction* pay(Account* account, const char* amount, const Date& date = today(),
                     CategoryDL* category = nullptr) {
        Transaction* record = Transaction::insertInContext(*context_);
        record->setTitle(QStringLiteral("Payment"));
        record->setAmount(test::dec(amount));
        record->setDate(date);
        record->setCategory(category);
        record->setAccount(account);
        return record;
    }
    CategoryDL* category(const QString& name) {
        CategoryDL* record = CategoryDL::insertInContext(*context_);
        record->setName(name);
        return record;
    }
    // The defaults cover March 2024, the month of the fixed day.
    Budget* budget(const QString& name, const Date& start = day(2024, 3, 1), qint64 months = 1) {
        Budget* record = Budget::insertInContext(*context_);
        record->setName(name);
        record->setStartDate(start);
        record->setMonths(months);
        return record;
    }
    // A limit on spending is negative like the spending itself: -150 spent against -100 is over.
    void limit(Budget* budget, CategoryDL* category, const char* amount) {
        CategoryLimit* record = CategoryLimit::insertInContext(*context_);
        record->setBudget(budget);
        record->setCategory(category);
        record->setAmount(test::dec(amount));
    }
    // A one-off payment due on the day; due today or earlier is shown in red.
    ScheduledItem* scheduled(Account* account, const QString& title, const Date& due) {
        ScheduledItem* item = ScheduledItem::insertInContext(*context_);
        item->setTitle(title);
        item->setAmount(test::dec("-10"));
        item->setNextDueDate(due);
        item->setAccount(account);
        return item;
    }
    void save() {
        Error error;
        // On failure QVERIFY2 marks the test as failed and returns from this helper only; the
        // calling test runs on.
        QVERIFY2(context_->save(&error), qPrintable(error.localizedDescription));
    }

private:
    // Members are destroyed from the last to the first, so the folder has to stay first: it is
    // removed after the context and the store whose file lies in it.
    QTemporaryDir folder_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ObjectContext> context_;
    std::vector<std::unique_ptr<SidebarModel>> models_;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};

namespace sidebar_test {
// The index must be that of an existing row, because its node is read without a check.
inline bool isSpacer(const SidebarModel& model, const QModelIndex& index) {
    const SidebarNode::Kind kind = model.nodeAt(index)->kind;
    return kind == SidebarNode::Kind::SpacerTop || kind == SidebarNode::Kind::SpacerBottom;
}

// The tree as text: "Accounts[All Accounts,-,Checking,-,Scheduled] Charts[Breakdown,Trends]" ("-" a spacer).
inline QString outline(const SidebarModel& model) {
    // Spacers are told by their kind, not by their text. A group without children would read
    // "Name[]".
    QStringList groups;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex group = model.index(row, 0);
        QStringList children;
        for (int child = 0; child < model.rowCount(group); ++child) {
            const QModelIndex index = model.index(child, 0, group);
            children.append(isSpacer(model, index) ? QStringLiteral("-") : index.data().toString());
        }
        groups.append(group.data().toString() + QLatin1Char('[') + children.join(QLatin1Char(',')) +
                      QLatin1Char(']'));
    }
    return groups.join(QLatin1Char(' '));
}

// Looks through the children of the groups but not the group titles. The first match wins, and an
// invalid index means that there is none.
inline QModelIndex rowTitled(const SidebarModel& model, const QString& title) {
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex group = model.index(row, 0);
        for (int child = 0; child < model.rowCount(group); ++child)
            if (model.index(child, 0, group).data().toString() == title)
                return model.index(child, 0, group);
    }
    return QModelIndex();
}
} // namespace sidebar_test
