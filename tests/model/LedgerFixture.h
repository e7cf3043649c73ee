/*
 * Builds small ledgers for tests. The constructor puts the currencies and the home currency into
 * the context of the base fixture, and the helpers insert further records into that same context.
 * The pointers they return feed later calls, so an account or category has to be made before the
 * transaction that uses it. No helper saves: a test calls save() once its records are ready.
 */
#pragma once

#include "platform/data/StoreFixture.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"

#include <utility>

// A store with three currencies and USD as the home currency. Rates are against a common base:
// USD 0.333, CHF 1, EUR 0.9, so 1 CHF is 0.333 USD (rounding per line and per sum give different
// cents) and 50 CHF are 45 EUR.
struct LedgerFixture : StoreFixture {
    // Bound to the base's context. The base is constructed first, so the context exists by the
    // time the constructor body uses it.
    ObjectContext& ctx;

    LedgerFixture() : ctx(*context) {
        currency("USD", "0.333");
        currency("CHF", "1");
        currency("EUR", "0.9");
        Global* global = Global::insertInContext(ctx);
        global->setHomeCurrencyCode("USD");
    }

    Currency* currency(const char* code, const char* rate) {
        Currency* record = Currency::insertInContext(ctx);
        record->setCode(QString::fromLatin1(code));
        record->setName(QString::fromLatin1(code));
        record->setRate(test::dec(rate));
        return record;
    }

    // The parsed day is dereferenced unchecked, so the text must be one that fromDayString can
    // read.
    static Date day(const char* text) { return *Date::fromDayString(QString::fromLatin1(text)); }

    Account* account(const char* name, const char* code = "USD", const char* start = "0",
                     const char* type = "checking") {
        Account* record = Account::insertInContext(ctx);
        record->setName(QString::fromUtf8(name));
        record->setCurrencyCode(QString::fromLatin1(code));
        record->setStartBalance(test::dec(start));
        record->setType(QString::fromLatin1(type));
        return record;
    }

    CategoryDL* category(const char* name, CategoryGroup* group = nullptr) {
        CategoryDL* record = CategoryDL::insertInContext(ctx);
        record->setName(QString::fromUtf8(name));
        record->setGroup(group);
        return record;
    }

    CategoryGroup* group(const char* name) {
        CategoryGroup* record = CategoryGroup::insertInContext(ctx);
        record->setName(QString::fromUtf8(name));
        return record;
    }

    Transaction* add(Account* account, const char* date, const char* amount, CategoryDL* category = nullptr) {
        Transaction* record = Transaction::insertInContext(ctx);
        record->setAccount(account);
        record->setDate(day(date));
        record->setAmount(test::dec(amount));
        record->setSortKey(QStringLiteral("12:00:00.000 %1").arg(Transaction::countInContext(ctx)));
        record->setCategory(category);
        return record;
    }

    // The transaction's amount is the sum of its lines: -30 and -20 give -50. The transaction
    // itself gets no category, since add() is called without one; the categories sit on the
    // splits.
    Transaction* addSplit(Account* account, const char* date,
                          QList<std::pair<CategoryDL*, const char*>> lines) {
        Decimal total;
        for (const auto& line : lines)
            total += test::dec(line.second);
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid throughout add().
        Transaction* record = add(account, date, total.toString().toUtf8().constData());
        SplitSet* set = SplitSet::insertInContext(ctx);
        // The link is set from both ends here, so neither record depends on the other's setter to
        // complete it.
        set->setTransaction(record);
        record->setSplitSet(set);
        for (const auto& line : lines) {
            Split* split = Split::insertInContext(ctx);
            split->setSplitSet(set);
            split->setCategory(line.first);
            split->setAmount(test::dec(line.second));
        }
        return record;
    }

    // A failed QVERIFY2 returns from this helper only. The test is marked as failed, but its next
    // statements still run.
    void save() {
        Error error;
        QVERIFY2(ctx.save(&error), qPrintable(error.localizedDescription));
    }
};
