#pragma once

#include "model/BudgetTrackRow.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

// What a budget's tracking of one side gives: the rows of "progress" (category and group rows in no fixed
// order, then "Uncategorized", then "Not Budgeted") and the "Total" row. The screen edits it in place
// after a limit changed and summarises it again.
struct BudgetTrackResult {
    QList<BudgetTrackRow> progress;
    BudgetTrackRow total{BudgetTrackRow::Type::Total, QStringLiteral("Total")};

    // Every group's and the total's limit and actual become the sums of their rows.
    void summarize();
    // The category row of that limit, wherever it stands; null when none has it.
    BudgetTrackRow* rowForLimit(const ObjectID& limitID);
    // Sorts "progress" and each group's members by the absolute value of the limit (stable: equal
    // limits keep their order).
    void sortByAbsoluteLimit(bool descending);
    // Takes off the first category row marked "shouldRemove", and its group when that is left empty.
    // True when one was removed.
    bool removeLimitMarkedForRemoval();
    // Moves the first category row marked "shouldMoveToNotBudgeted" to the end of "Not Budgeted" (made
    // as the last row when there is none) and clears the mark. True when one moved.
    bool moveLimitToNotBudgeted();

    // {"progress": [rows], "total": row}.
    QVariantMap toVariantMap() const;
};
