/*
 * Sets up the world for tests of scheduled items: a fixed clock, a temporary store, two currencies
 * and two accounts. The clock and the main context are set through static calls and so reach
 * beyond this object; the destructor resets both. Helpers insert into the one context and return
 * the record for further changes, without saving. A repeating payment takes two steps, addItem and
 * then makeRepeat.
 */
#pragma once

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/ModelSchema.h"
#include "model/ScheduledItem.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/Clock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh store with the home currency USD (rate 1) and EUR (rate 0.5: one dollar buys half a euro), a
// dollar and a euro account, and today fixed at 15 March 2024.
class ScheduledFixture {
public:
    ScheduledFixture() {
        // Noon keeps the date at 15 March in time zones from UTC-12 up to just below UTC+12. The
        // day must agree with today(), which states it separately.
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        Error error;
        store_ = PersistentStore::open(folder_.filePath("store.sqlite"), ModelSchema::dataModel(), &error);
        DL_ASSERT(store_ != nullptr, "test store opens");
        context_ = store_->newContext(&error);
        // Code that asks for the main context now works on this fixture's records, so two fixtures
        // alive at once would disturb each other.
        ObjectContext::setMainContext(context_.get());
        Global* global = Global::insertInContext(*context_);
        global->setHomeCurrencyCode("USD");
        addCurrency("USD", "1");
        addCurrency("EUR", "0.5");
        dollars = addAccount("Checking", "USD");
        euros = addAccount("Euro Savings", "EUR");
    }
    ~ScheduledFixture() {
        // The main context is cleared first, while context_ still exists; the members are
        // destroyed only after this body.
        ObjectContext::setMainContext(nullptr);
        Clock::setFixedNow(std::nullopt);
    }

    ObjectContext& context() { return *context_; }
    PersistentStore& store() { return *store_; }
    static Date today() { return Date::dateWithYear_DL(2024, 3, 15); }

    Currency* addCurrency(const char* code, const char* rate) {
        Currency* currency = Currency::insertInContext(*context_);
        currency->setCode(code);
        currency->setName(code);
        currency->setRate(test::dec(rate));
        return currency;
    }
    Account* addAccount(const char* name, const char* currencyCode, const char* type = "checking") {
        Account* account = Account::insertInContext(*context_);
        account->setName(name);
        account->setType(type);
        account->setCurrencyCode(currencyCode);
        return account;
    }
    // A one-off payment unless the caller sets repeat fields.
    ScheduledItem* addItem(const char* title, const char* amount, const Date& due,
                           Account* account = nullptr) {
        ScheduledItem* item = ScheduledItem::insertInContext(*context_);
        item->setTitle(title);
        item->setAmount(test::dec(amount));
        item->setNextDueDate(due);
        // Without an account the item falls to the dollar account, which the constructor has made
        // by then.
        item->setAccount(account != nullptr ? account : dollars);
        return item;
    }
    // Sets the three repeat fields together. Leaving out endsAfter clears an earlier limit, since
    // nullopt is stored as well.
    static void makeRepeat(ScheduledItem* item, const QString& type, qint64 interval,
                           std::optional<qint64> endsAfter = std::nullopt) {
        item->setRepeatType(type);
        item->setRepeatInterval(interval);
        item->setEndsAfter(endsAfter);
    }

    Account* dollars = nullptr;
    Account* euros = nullptr;

private:
    // Declared first so that it is destroyed last: the folder is deleted only after the context
    // and the store are gone.
    QTemporaryDir folder_;
    std::shared_ptr<PersistentStore> store_;
    std::unique_ptr<ObjectContext> context_;
};
