#pragma once

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserLocale.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"
#include "transactions/TransactionListServices.h"

#include <QTest>

// A fresh store (USD the home currency, EUR at half its rate) with a fixed "today" (2024-03-15, UTC), the
// en_US locale and the list's services answering alerts from a script. The fixture owns the test's seams:
// it is the one guard while it lives, and every seam is put back when it ends.
class ListFixture : public test::FixtureStore {
public:
    static Date today() { return Date::dateWithYear_DL(2024, 3, 15); }

    ListFixture() : FixtureStore(test::kDollarAndEuro) {
        seams.setNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        seams.setTimeZone("UTC");
        seams.setLocale(QStringLiteral("en_US"));
        TransactionListServices::reset();
        TransactionListServices::shared().runAlert = [this](const ListAlert& alert) {
            alerts.append(alert);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
    }

    ObjectContext& context() { return *FixtureStore::context; }
    Account* account(const QString& name, const QString& currencyCode = QStringLiteral("USD"),
                     const Decimal& startBalance = Decimal()) {
        return FixtureStore::account(name, currencyCode, startBalance.toString().toLatin1().constData());
    }
    // The category of that name, made when there is none.
    CategoryDL* category(const QString& name) { return categoryNamed(name); }

    // A transaction `daysAgo` days before today; "Food:-30,-:-20" parts split it, one part categorises it.
    Transaction* transaction(Account* account, int daysAgo, const char* amount, const QString& title = {},
                             const QString& sortKey = {}, const QString& parts = {}) {
        Transaction* t = Transaction::insertInContext(context());
        t->setAccount(account);
        t->setDate(today().daysAgo_DL(daysAgo));
        t->setAmount(test::dec(amount));
        if (!title.isNull())
            t->setTitle(title);
        if (!sortKey.isNull())
            t->setSortKey(sortKey);
        if (!parts.isEmpty())
            t->setMultipleCategoriesAndAmounts(this->parts(parts));
        return t;
    }

    test::SeamGuard seams;
    QList<ListAlert> alerts;
    QList<int> answers; // the button chosen for each alert in turn; the default button when none is left
};
