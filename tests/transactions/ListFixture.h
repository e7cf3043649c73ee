#pragma once

#include "model/ModelTestStore.h"
#include "model/Transaction.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/UserLocale.h"
#include "transactions/TransactionListServices.h"

#include <QTemporaryDir>

#include <optional>

// A fresh store with a fixed "today" (2024-03-15, UTC), the en_US locale, settings in a file of its own and
// the list's services answering alerts from a script; every seam is put back when it ends.
class ListFixture : public ModelTestStore {
public:
    static Date today() { return Date::dateWithYear_DL(2024, 3, 15); }

    ListFixture() {
        Clock::setFixedNow(QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC));
        Clock::setLocalTimeZone(QTimeZone::utc());
        UserLocale::setCurrentIdentifier(QStringLiteral("en_US"));
        UserDefaults::useFileForTesting(settings_.filePath(QStringLiteral("settings.ini")));
        TransactionListServices::reset();
        TransactionListServices::shared().runAlert = [this](const ListAlert& alert) {
            alerts.append(alert);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        };
        setHomeCurrency(QStringLiteral("USD"));
        currency(QStringLiteral("USD"), "1");
        currency(QStringLiteral("EUR"), "0.5");
    }
    ~ListFixture() {
        TransactionListServices::reset();
        UserDefaults::useFileForTesting(QString());
        UserLocale::setCurrentIdentifier(std::nullopt);
        Clock::setLocalTimeZone(std::nullopt);
        Clock::setFixedNow(std::nullopt);
    }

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

    void save() {
        Error error;
        QVERIFY2(context().save(&error), qPrintable(error.localizedDescription));
    }

    QList<ListAlert> alerts;
    QList<int> answers; // the button chosen for each alert in turn; the default button when none is left

private:
    QTemporaryDir settings_;
};
