/*
 * Keeps a budget's tracking rows consistent while limits are edited in place. Rows nest one level
 * deep: a row stands either directly in "progress" or in the "categories" of a group there, and
 * the searches below cover both places. The two marks on a row are acted on by finding its
 * position first and then taking it out of its list. Removing, moving or editing rows leaves the
 * sums as they were, so summarize() has to run afterwards, and before a sort that should order
 * groups by their present limit.
 */
#include "model/BudgetTrackResult.h"

#include <algorithm>

// Sums start from zero in local values and then replace the old ones, so repeated calls do not
// pile up. A group's own figures are set before they enter the total; its members count only
// through it. A group without members gets zero.
void BudgetTrackResult::summarize() {
    Decimal totalLimit;
    Decimal totalActual;
    for (BudgetTrackRow& row : progress) {
        if (row.isGroup()) {
            Decimal limit;
            Decimal actual;
            for (const BudgetTrackRow& member : std::as_const(row.categories)) {
                limit += member.limit;
                actual += member.actual;
            }
            row.limit = limit;
            row.actual = actual;
        }
        totalLimit += row.limit;
        totalActual += row.actual;
    }
    total.limit = totalLimit;
    total.actual = totalActual;
}

// The pointer leads into the list itself, so use it before rows are added, removed or sorted.
// Group rows are passed over themselves, but their members are searched.
BudgetTrackRow* BudgetTrackResult::rowForLimit(const ObjectID& limitID) {
    for (BudgetTrackRow& row : progress) {
        if (row.isCategory() && row.limitID == limitID)
            return &row;
        for (BudgetTrackRow& member : row.categories)
            if (member.limitID == limitID)
                return &member;
    }
    return nullptr;
}

void BudgetTrackResult::sortByAbsoluteLimit(bool descending) {
    // Limits of -50 and 20 sort as 50 and 20, so descending puts -50 first. Both directions
    // compare strictly, which the sort requires and which leaves equal limits in place.
    const auto order = [descending](const BudgetTrackRow& a, const BudgetTrackRow& b) {
        const Decimal left = a.limit.absolute_dl();
        const Decimal right = b.limit.absolute_dl();
        return descending ? left > right : left < right;
    };
    std::stable_sort(progress.begin(), progress.end(), order);
    for (BudgetTrackRow& row : progress)
        std::stable_sort(row.categories.begin(), row.categories.end(), order);
}

namespace {
// The first category row that carries the mark: where it stands and in which group (-1: directly in
// "progress").
struct MarkedRow {
    qsizetype group = -1;
    qsizetype index = -1;
};

template <class Marked>
std::optional<MarkedRow> findMarked(const QList<BudgetTrackRow>& progress, Marked marked) {
    for (qsizetype i = 0; i < progress.size(); ++i) {
        const BudgetTrackRow& row = progress[i];
        if (row.isGroup()) {
            for (qsizetype j = 0; j < row.categories.size(); ++j)
                if (marked(row.categories[j]))
                    return MarkedRow{i, j};
        } else if (row.isCategory() && marked(row)) {
            return MarkedRow{-1, i};
        }
    }
    return std::nullopt;
}

// The position must come from the list as it is now: taking the row, and perhaps its emptied
// group, shifts later indexes.
BudgetTrackRow takeRow(QList<BudgetTrackRow>& progress, const MarkedRow& place) {
    if (place.group < 0)
        return progress.takeAt(place.index);
    BudgetTrackRow row = progress[place.group].categories.takeAt(place.index);
    if (progress[place.group].categories.isEmpty())
        progress.removeAt(place.group);
    return row;
}
} // namespace

bool BudgetTrackResult::removeLimitMarkedForRemoval() {
    const std::optional<MarkedRow> place =
        findMarked(progress, [](const BudgetTrackRow& row) { return row.shouldRemove; });
    if (!place)
        return false;
    takeRow(progress, *place);
    return true;
}

bool BudgetTrackResult::moveLimitToNotBudgeted() {
    const std::optional<MarkedRow> place =
        findMarked(progress, [](const BudgetTrackRow& row) { return row.shouldMoveToNotBudgeted; });
    if (!place)
        return false;
    BudgetTrackRow row = takeRow(progress, *place);
    // A mark left set would make the next call find the same row again.
    row.shouldMoveToNotBudgeted = false;
    // Searched for only after the row was taken out, because that can delete a group, even "Not
    // Budgeted" itself if this was its sole member.
    auto notBudgeted = std::find_if(progress.rbegin(), progress.rend(),
                                    [](const BudgetTrackRow& candidate) { return candidate.isNotBudgeted; });
    if (notBudgeted == progress.rend()) {
        BudgetTrackRow group{BudgetTrackRow::Type::Group, QStringLiteral("Not Budgeted")};
        group.isNotBudgeted = true;
        group.categories.append(row);
        progress.append(group);
        return true;
    }
    notBudgeted->categories.append(row);
    return true;
}

QVariantMap BudgetTrackResult::toVariantMap() const {
    QVariantList rows;
    rows.reserve(progress.size());
    for (const BudgetTrackRow& row : progress)
        rows.append(row.toVariantMap());
    return {{QStringLiteral("progress"), rows}, {QStringLiteral("total"), total.toVariantMap()}};
}
