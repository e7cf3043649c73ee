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
    CategoryDL::loadDefaultCategories(context);
}
