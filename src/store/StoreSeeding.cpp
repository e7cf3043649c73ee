// Built once the object graph is part of the tree; until then only the file-level store operations exist.

#include "store/StoreSeeding.h"

#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "model/Global.h"
#include "platform/foundation/Assert.h"

#include <QUuid>

void StoreSeeding::seedCurrencies(ObjectContext& context) {
    DL_ASSERT(Currency::countInContext(context) == 0, "Failed to seed currencies");
    QString reason;
    std::optional<CurrencyList> list = CurrencyList::fromData(CurrencyList::bundledListData(), &reason);
    DL_ASSERT(list.has_value(), "the bundled currency list cannot be read");
    for (const CurrencyListEntry& entry : list->entries) {
        Currency* currency = Currency::insertInContext(context);
        currency->setCode(entry.code);
        currency->setName(entry.name);
        currency->setRate(entry.rate);
    }
}

Currency* StoreSeeding::currencyWithCode(const QString& code, ObjectContext& context) {
    const QList<Currency*> found = Currency::findByPredicate(Key(QStringLiteral("code")) == code, context);
    DL_ASSERT(found.size() <= 1, "Unexpected currency count for one code");
    return found.isEmpty() ? nullptr : found.first();
}

void StoreSeeding::changeUserHomeCurrencyTo(const QString& code, ObjectContext& context) {
    DL_ASSERT(!code.isEmpty(), "should specify a home currency to set to");
    DL_ASSERT(currencyWithCode(code, context) != nullptr, "The specified currency should exist");
    QList<Global*> globals = Global::allInContext(context);
    Global* global = globals.isEmpty() ? Global::insertInContext(context) : globals.first();
    if (global->databaseID().isEmpty())
        global->setDatabaseID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    global->setHomeCurrencyCode(code);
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

