#pragma once

#include "platform/foundation/Date.h"

#include <QList>
#include <QRandomGenerator>

class Account;
class CategoryDL;
class ObjectContext;
class Transaction;

// Fills an empty database with made-up activity for trying screens on a used-looking store: five
// accounts "Account 0" to "Account 4", then three transactions titled "Fake Transaction" for every day
// from the given number of months before today up to, not including, today, each in a random account and
// a random category with a whole amount from 0 to 999. The same seed gives the same data. Nothing is
// saved; the caller saves.
class FakeDataGenerator {
public:
    static inline const QString kTitle = QStringLiteral("Fake Transaction");
    static constexpr int kAccounts = 5;
    static constexpr int kTransactionsPerDay = 3;

    explicit FakeDataGenerator(ObjectContext& context,
                               quint64 seed = QRandomGenerator::system()->generate64());

    void generateFakeDataForMonths(int months, const Date& today);
    void generateFakeTransactionsForDate(const Date& day);
    Transaction* generateFakeTransactionForDate(const Date& day);

    // A uniformly random element; none when the list is empty.
    template <typename T> T* pickOneRandomly(const QList<T*>& list) {
        if (list.isEmpty())
            return nullptr;
        return list.at(int(random_.bounded(quint32(list.size()))));
    }

private:
    ObjectContext& context_;
    QRandomGenerator64 random_;
    QList<Account*> accounts_;
    QList<CategoryDL*> categories_;
};
