// Built once the object graph is part of the tree; until then only the file-level store operations exist.

#include "store/StoreSeeding.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "platform/foundation/Assert.h"

void StoreSeeding::seedCurrencies(ObjectContext& context) {
    DL_ASSERT(Currency::countInContext(context) == 0, "Failed to seed currencies");
    Currency::seedCurrenciesInContext(context, CurrencyList::bundledListPath());
}

Currency* StoreSeeding::currencyWithCode(const QString& code, ObjectContext& context) {
    return Currency::withCode(code, context);
}

void StoreSeeding::changeUserHomeCurrencyTo(const QString& code, ObjectContext& context) {
    Currency::changeUserHomeCurrencyTo(code, context);
}

void StoreSeeding::loadDefaultCategories(ObjectContext& context) {
    const QList<std::pair<QString, QString>> defaults{
        {QStringLiteral("Food"), QStringLiteral("\U0001F355")},
        {QStringLiteral("Shopping"), QStringLiteral("\U0001F6CD\uFE0F")},
        {QStringLiteral("Gas"), QStringLiteral("\u26FD\uFE0F")},
        {QStringLiteral("Home"), QStringLiteral("\U0001FAB4")},
        {QStringLiteral("Travel"), QStringLiteral("\u2708\uFE0F")},
        {QStringLiteral("Income"), QStringLiteral("\U0001F4B5")},
        {QStringLiteral("Other"), QStringLiteral("\U0001F5C2\uFE0F")},
        {QStringLiteral("Transfer"), QString()},
    };
    for (const auto& [name, emoji] : defaults) {
        CategoryDL* category = CategoryDL::insertInContext(context);
        DL_ASSERT(!category->isDefault(), "CategoryDL");
        category->setIsDefault(true);
        category->setName(name);
        if (!emoji.isEmpty())
            category->setEmoji(emoji);
    }
}

