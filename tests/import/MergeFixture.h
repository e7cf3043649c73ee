#pragma once

#include "import/ActivityDictionary.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QTest>

#include <optional>

namespace test {

// One checking account in a fresh store, with today fixed at 20 January 2023. The fixture owns the
// test's seams: it is the one guard while it lives.
struct MergeFixture : FixtureStore {
    SeamGuard seams;
    Account* account = nullptr;

    MergeFixture() {
        seams.setNow(QDateTime(QDate(2023, 1, 20), QTime(9, 30), Qt::UTC));
        account = newAccount(QStringLiteral("Checking"));
    }

    Account* newAccount(const QString& name) {
        Account* created = FixtureStore::account(name);
        created->setSortKey(name.toLower());
        return created;
    }

    CategoryDL* category(const QString& name) { return categoryNamed(name); }

    // Reviewed and cleared, earlier in the day than the merge runs.
    Transaction* transaction(const Date& date, const char* amount, const QString& title,
                             Account* in = nullptr) {
        Transaction* made = FixtureStore::transaction(in ? in : account, date, QString::fromLatin1(amount));
        made->setTitle(title);
        made->setSortKey(QStringLiteral("09:00:00.000 %1")
                             .arg(Transaction::countInContext(*context), 8, 10, QLatin1Char('0')));
        made->setIsFlagged(false);
        return made;
    }
    // Entered by the user, not yet seen at the bank.
    Transaction* pending(const Date& date, const char* amount,
                         const QString& title = QStringLiteral("Mine")) {
        Transaction* made = transaction(date, amount, title);
        made->setIsFlagged(true);
        return made;
    }
    // Imported earlier and reviewed.
    Transaction* imported(const Date& date, const char* amount, const QString& bankName,
                          const std::optional<QString>& fitID = std::nullopt) {
        Transaction* made = transaction(date, amount, bankName);
        made->setOfxAmount(dec(amount));
        made->setOfxDate(date);
        made->setOfxTitle(bankName);
        made->setOfxFitID(fitID.value_or(QString()));
        made->setIsImported(true);
        made->setIsFlagged(false);
        return made;
    }

    qint64 transactionCount() const { return account->transactions().size(); }
    Decimal balance() const {
        Decimal sum = account->startBalance();
        for (const Transaction* t : account->transactions())
            sum += t->amount();
        return sum;
    }
};

// A bank line of an OFX file as the reader hands it over ("yyyyMMdd" posting date).
inline ActivityLine ofxLine(const Date& date, const char* amount, const QString& name,
                            const std::optional<QString>& fitID = std::nullopt) {
    ActivityLine line;
    line.DTPOSTED = date.toQDate().toString(QStringLiteral("yyyyMMdd"));
    line.amount = dec(amount);
    line.name = name;
    line.fitID = fitID;
    return line;
}

inline ActivityDictionary ofxFile(const QList<ActivityLine>& lines, const char* ledgerBalance = "0") {
    ActivityDictionary dictionary;
    dictionary.format = QStringLiteral("ofx");
    ActivityAccount record;
    record.transactions = lines;
    record.ledgerBalance = dec(ledgerBalance);
    dictionary.accounts.append(record);
    return dictionary;
}

} // namespace test
