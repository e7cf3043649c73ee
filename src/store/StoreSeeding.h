#pragma once

#include <QString>

class Currency;
class ObjectContext;

// What a new store is seeded with, called through these few functions so that the owners of the
// currencies, the settings record and the categories can each supply theirs.
class StoreSeeding {
public:
    // Fills a store without currencies from the bundled currency list.
    static void seedCurrencies(ObjectContext& context);
    // The currency with this code, or none.
    static Currency* currencyWithCode(const QString& code, ObjectContext& context);
    // Makes `code` the home currency of the context's settings record (made when missing).
    static void changeUserHomeCurrencyTo(const QString& code, ObjectContext& context);
    // The eight default categories, each marked as a default.
    static void loadDefaultCategories(ObjectContext& context);
};
