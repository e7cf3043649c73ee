/*
 * Turns one side of a category breakdown into sorted entries and donut slices, and keeps the text
 * of the drill-down header. showBreakdown sorts the table through sortedBreakdown and passes the
 * result to slices, so legend rows and slices share one order, and colorForRow can give row n the
 * colour of slice n. A header set by showBreadcrumbForGroup lasts only until the next
 * showBreakdown, so for a group drilled into it has to be called second.
 */
#include "reports/breakdown/PieController.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "widgets/TrendsDefines.h"

#include <algorithm>
#include <cstdio>

QList<QColor> PieController::colors() {
    return {TrendsDefines::blue(),   TrendsDefines::yellow(), TrendsDefines::pink(),  TrendsDefines::teal(),
            TrendsDefines::orange(), TrendsDefines::purple(), TrendsDefines::green(), TrendsDefines::red()};
}

QColor PieController::otherColor() {
    return QColor(0xD8, 0xD8, 0xD8);
}

QList<BreakdownEntry> PieController::sortedBreakdown(const BreakdownTable& side, bool isIncome,
                                                     ObjectContext& context) {
    QList<BreakdownEntry> entries;
    for (auto it = side.cbegin(); it != side.cend(); ++it) {
        BreakdownEntry entry;
        entry.key = it.key();
        entry.amount = it.value();
        // The null key has no object behind it, so it gets its fixed name before the context is
        // asked.
        if (entry.key.isNull()) {
            entry.name = entry.nameWithEmoji = kUncategorized;
        } else {
            ManagedObject* object = context.existingObject(entry.key);
            if (auto* category = dynamic_cast<CategoryDL*>(object)) {
                entry.name = category->name();
                entry.nameWithEmoji = category->nameWithEmoji();
            } else {
                auto* group = dynamic_cast<CategoryGroup*>(object);
                DL_ASSERT(group, "a breakdown key is a category or a group");
                // The name falls back to an empty string when the cast gives null, so the entry
                // still carries its amount into the sums.
                entry.name = entry.nameWithEmoji = group ? group->name() : QString();
                entry.isGroup = true;
            }
        }
        entries.append(entry);
    }
    // Expenses are negative, so ascending order puts -50 before -20, while income needs descending
    // order, 50 before 20. std::sort is not stable, so ties are settled by row ID and then by
    // entity name, as keys of two entities can share a row ID.
    std::sort(entries.begin(), entries.end(), [isIncome](const BreakdownEntry& a, const BreakdownEntry& b) {
        if (a.amount != b.amount)
            return isIncome ? a.amount > b.amount : a.amount < b.amount;
        return a.key.rowID() != b.key.rowID() ? a.key.rowID() < b.key.rowID()
                                              : a.key.entityName() < b.key.entityName();
    });
    return entries;
}

QList<PieSlice> PieController::slices(const QList<BreakdownEntry>& sorted) {
    const QList<QColor> palette = colors();
    QList<PieSlice> result;
    // The palette holds exactly kColoredSlices colours, which keeps the index in range; raising
    // the constant needs more colours.
    for (int index = 0; index < sorted.size() && index < kColoredSlices; ++index)
        result.append({sorted[index].amount, palette[index], sorted[index].name, sorted[index].key});
    // Ten entries give eight coloured slices and a ninth with the sum of the last two; eight
    // entries or fewer give no ninth slice.
    if (sorted.size() > kColoredSlices) {
        Decimal rest;
        for (qsizetype index = kColoredSlices; index < sorted.size(); ++index)
            rest += sorted[index].amount;
        result.append({rest, otherColor(), kOther, std::nullopt});
    }
    return result;
}

void PieController::showBreakdown(const BreakdownTable& side, bool isIncome, ObjectContext& context) {
    headerVisible_ = false;
    isIncome_ = isIncome;
    sorted_ = sortedBreakdown(side, isIncome, context);
    slices_ = slices(sorted_);
}

QString PieController::shareDetail(const Decimal& share) {
    // The share is shown as a single-precision figure formatted with "%.0f": an exact half goes to the
    // even neighbour (12.5% shows 12%, 37.5% shows 38%), as printf rounds it.
    // Qt's own asprintf rounds halves away from zero, so the C library formats the figure.
    const float percent = share.toString().toFloat() * 100.0f;
    // The largest finite float has 39 digits before the point, so the figure fits with its sign
    // and terminator.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", double(percent));
    return QStringLiteral(" (%1% of total)").arg(QLatin1String(whole));
}

void PieController::showBreadcrumbForGroup(const QString& groupName, const Decimal& share) {
    headerVisible_ = true;
    headerName_ = groupName;
    headerDetail_ = shareDetail(share);
}

QColor PieController::colorForRow(int row) const {
    return row >= 0 && row < kColoredSlices ? colors()[row] : otherColor();
}
