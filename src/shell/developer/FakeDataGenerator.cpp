/*
 * Inserts made-up accounts and transactions into a context, walking day by day and drawing
 * category, account and amount from one seeded generator. The account and category lists are kept
 * between calls.
 */
#include "shell/developer/FakeDataGenerator.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"

FakeDataGenerator::FakeDataGenerator(ObjectContext& context, quint64 seed)
    : context_(context), random_(seed) {}

void FakeDataGenerator::generateFakeDataForMonths(int months, const Date& today) {
    for (int number = 0; number < kAccounts; ++number)
        Account::insertInContext(context_)->setName(QStringLiteral("Account %1").arg(number));
    accounts_ = Account::allInContext(context_);
    categories_ = CategoryDL::allInContext(context_);
    // With one month and today 15 March, the days run from 15 February to 14 March: 28 days and 84
    // transactions outside a leap year.
    for (Date day = today.monthsAgo_DL(months); day.isEarlierThan_DL(today); day = day.daysLater_DL(1))
        generateFakeTransactionsForDate(day);
}

void FakeDataGenerator::generateFakeTransactionsForDate(const Date& day) {
    for (int count = 0; count < kTransactionsPerDay; ++count)
        generateFakeTransactionForDate(day);
}

Transaction* FakeDataGenerator::generateFakeTransactionForDate(const Date& day) {
    // Serves callers that start with a single day or transaction.
    if (accounts_.isEmpty())
        accounts_ = Account::allInContext(context_);
    if (categories_.isEmpty())
        categories_ = CategoryDL::allInContext(context_);
    Transaction* transaction = Transaction::insertInContext(context_);
    transaction->setDate(day);
    transaction->setTitle(kTitle);
    // The order of the draws is part of what a seed reproduces; swapping these lines changes the
    // data.
    transaction->setSingleCategory(pickOneRandomly(categories_));
    transaction->setAccount(pickOneRandomly(accounts_));
    transaction->setAmount(Decimal(int(random_.bounded(1000))));
    return transaction;
}
