#pragma once

#include "import/ActivityDictionary.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "platform/data/StoreFixture.h"
#include "platform/foundation/Clock.h"
#include "support/TestSupport.h"

#include <QTest>

#include <optional>

namespace test {

inline Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}

// One checking account in a fresh store, with today fixed at 20 January 2023.
struct MergeFixture : StoreFixture {
    Account* account = nullptr;

    MergeFixture() {
        Clock::setFixedNow(QDateTime(QDate(2023, 1, 20), QTime(9, 30), Qt::UTC));
        account = newAccount(QStringLiteral("Checking"));
    }
    ~MergeFixture() { Clock::setFixedNow(std::nullopt); }

    Account* newAccount(const QString& name) {
        Account* created = Account::insertInContext(*context);
        created->setName(name);
        created->setType(QStringLiteral("checking"));
        created->setCurrencyCode(QStringLiteral("USD"));
        created->setSortKey(name.toLower());
        return created;
    }

    CategoryDL* category(const QString& name) {
        for (CategoryDL* existing : CategoryDL::allInContext(*context))
            if (existing->name() == name)
                return existing;
        CategoryDL* created = CategoryDL::insertInContext(*context);
        created->setName(name);
        return created;
    }

    Transaction* transaction(const Date& date, const char* amount, const QString& title,
                             Account* in = nullptr) {
        Transaction* made = Transaction::insertInContext(*context);
        made->setDate(date);
        made->setAmount(dec(amount));
        made->setTitle(title);
        made->setSortKey(QStringLiteral("09:00:00.000 %1")
                             .arg(Transaction::countInContext(*context), 8, 10, QLatin1Char('0')));
        made->setIsFlagged(false);
        made->setAccount(in ? in : account);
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

    // Splits the transaction into the parts; its amount becomes their sum.
    static void split(Transaction* transaction, const QList<QPair<CategoryDL*, const char*>>& parts) {
        ObjectContext& context = *transaction->managedObjectContext();
        SplitSet* set = SplitSet::insertInContext(context);
        set->setTransaction(transaction);
        Decimal total;
        for (const auto& [category, amount] : parts) {
            Split* line = Split::insertInContext(context);
            line->setSplitSet(set);
            line->setCategory(category);
            line->setAmount(dec(amount));
            total += dec(amount);
        }
        transaction->setAmount(total);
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
