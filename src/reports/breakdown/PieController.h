#pragma once

#include "model/CategoryBreakdown.h"
#include "reports/breakdown/BreakdownEntry.h"
#include "reports/breakdown/PieSlice.h"

#include <QColor>
#include <QList>
#include <QString>

class ObjectContext;

// The state behind the donut and its legend for one side (or one group) of the breakdown: the entries
// sorted largest first, at most eight coloured slices plus a grey "Other" slice gathering the rest, the
// legend's swatch colours, and the drill-down header with a group's share of the side. No widgets.
class PieController {
public:
    static constexpr int kColoredSlices = 8;
    static inline const QString kUncategorized = QStringLiteral("Uncategorized");
    static inline const QString kOther = QStringLiteral("Other");

    // The slice colours in order: blue, yellow, pink, teal, orange, purple, green, red.
    static QList<QColor> colors();
    // The "Other" slice and the legend rows from the ninth on.
    static QColor otherColor();

    // The keys by amount, largest first: the most negative first on the expense side, the largest
    // income first on the income side. Equal amounts keep the order of their keys' rows.
    static QList<BreakdownEntry> sortedBreakdown(const BreakdownTable& side, bool isIncome,
                                                 ObjectContext& context);
    // Slices for sorted entries: one per entry up to eight, then "Other" with the sum of the rest.
    static QList<PieSlice> slices(const QList<BreakdownEntry>& sorted);

    // Replaces the shown side; hides the drill-down header.
    void showBreakdown(const BreakdownTable& side, bool isIncome, ObjectContext& context);
    // Shows the header for a group drilled into, with its share of the side (0.25 for a quarter).
    void showBreadcrumbForGroup(const QString& groupName, const Decimal& share);

    const QList<BreakdownEntry>& entries() const { return sorted_; }
    const QList<PieSlice>& pieSlices() const { return slices_; }
    bool isIncome() const { return isIncome_; }
    QColor colorForRow(int row) const;

    bool isHeaderVisible() const { return headerVisible_; }
    // The header in two plain-text parts: the group's name (drawn semibold) and " (25% of total)".
    QString headerName() const { return headerName_; }
    QString headerDetail() const { return headerDetail_; }
    // " (%.0f%% of total)" for a share, rounded to whole percent as printf rounds a single-precision
    // figure: an exact half goes to the even neighbour.
    static QString shareDetail(const Decimal& share);

private:
    QList<BreakdownEntry> sorted_;
    QList<PieSlice> slices_;
    bool isIncome_ = false;
    bool headerVisible_ = false;
    QString headerName_;
    QString headerDetail_;
};
