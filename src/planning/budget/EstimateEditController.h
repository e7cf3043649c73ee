#pragma once

#include "planning/budget/BudgetController.h"
#include "platform/data/ObjectID.h"
#include "platform/foundation/Decimal.h"

#include <QString>

#include <optional>

class ObjectContext;

// The category limit editor's logic: what it shows of one limit (the amount for the whole period or per
// month, the note) and what saving writes. The sheet keeps what is typed in its fields until the person
// saves; only saveFields writes, so nothing waits unsaved while the sheet is up.
class EstimateEditController {
public:
    struct Fields {
        QString title;
        QString subtitle;
        Decimal amount; // in the form chosen
        bool monthlySelected = false;
        QString notes;
    };

    // "Budget for %@" with the category's name, and the period in words.
    static std::optional<Fields> setupForLimit(const ObjectID& limitID, ObjectContext& context);
    // "a month", "a year", or "%ld months" in "Set the estimated value ... over the course of %@.".
    static QString subtitleForMonths(qint64 months);
    // Per month: the overall amount over the months, rounded to whole units, halves away from zero.
    static Decimal monthlyAmountFor(const Decimal& overall, qint64 months);
    static Decimal overallAmountFor(const Decimal& monthly, qint64 months);

    // Writes the typed amount (in the form chosen), the form and the note into the limit, and says how
    // the screen must move its row. None when the limit is gone (a merge deleted it meanwhile).
    static std::optional<BudgetLimitEdit> saveFields(const ObjectID& limitID, const Decimal& typed,
                                                     bool monthlySelected, const QString& notes,
                                                     ObjectContext& context);
};
