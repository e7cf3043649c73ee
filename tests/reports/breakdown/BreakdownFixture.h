#pragma once

#include "transactions/ListFixture.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"

// A store whose "today" is 15 March 2024, in dollars, with helpers for dated transactions and groups.
class BreakdownFixture : public ListFixture {
public:
    Account* checking = account(QStringLiteral("Checking"), QStringLiteral("USD"));

    CategoryGroup* group(const QString& name, const QStringList& categories) {
        CategoryGroup* made = FixtureStore::group(name);
        for (const QString& categoryName : categories)
            category(categoryName)->setGroup(made);
        return made;
    }
    // A transaction on a day; "Food:-30,-:-20" split parts, a single part categorises it.
    Transaction* on(int year, int month, int day, const char* amount, const QString& parts,
                    const QString& title = QStringLiteral("Shop"), Account* in = nullptr) {
        Transaction* t = transaction(in ? in : checking, 0, amount, title, {}, parts);
        t->setDate(Date::dateWithYear_DL(year, month, day));
        return t;
    }
};
