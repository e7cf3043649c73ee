#pragma once

#include "model/Account.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

// The world of the scheduled-item and budget tests: the home currency USD and EUR (rate 0.5: one dollar
// buys half a euro), a dollar and a euro account, and today fixed at 15 March 2024 through the test's guard.
struct PlanningStore : test::FixtureStore {
    static Date today() { return test::day(2024, 3, 15); }

    explicit PlanningStore(test::SeamGuard& seams) : FixtureStore(test::kDollarAndEuro) {
        seams.setNow(QDateTime(today().toQDate(), QTime(12, 0), Qt::UTC));
        dollars = account(QStringLiteral("Checking"), QStringLiteral("USD"));
        euros = account(QStringLiteral("Euro Savings"), QStringLiteral("EUR"));
    }

    Account* dollars = nullptr;
    Account* euros = nullptr;
};
