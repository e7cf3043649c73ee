/*
 * Works out the geometry of a sidebar row without painting it. Parts at the right edge are placed
 * first, and the title gets what lies between them and the left side. A rectangle the row does not
 * use stays null, which callers detect with isEmpty. widthToShow runs compute on a very wide row
 * to learn how much of it the title does not get.
 */
#include "shell/sidebar/SidebarCellLayout.h"

namespace {
using Kind = SidebarNode::Kind;

// Halving drops the odd pixel: a side of 16 starts 4 down in a row 24 high and also in one 25
// high.
QRect centredSquare(int left, const QRect& row, int side) {
    return QRect(left, row.top() + (row.height() - side) / 2, side, side);
}
} // namespace

int SidebarCellLayout::heightFor(SidebarNode::Kind kind) {
    switch (kind) {
    case Kind::AccountsGroup:
    case Kind::ChartsGroup:
    case Kind::BudgetsGroup:
    case Kind::SupportUsGroup:
        return kGroupHeight;
    case Kind::SpacerTop:
    case Kind::SpacerBottom:
        return kSpacerHeight;
    default:
        return kRowHeight;
    }
}

SidebarCellLayout SidebarCellLayout::compute(const QRect& rect, SidebarNode::Kind kind,
                                             const QString& trailing, const QFontMetrics& metrics,
                                             const QFontMetrics& badgeMetrics) {
    SidebarCellLayout layout;
    const QRect inner = rect.adjusted(kMargin, 0, -kMargin, 0);
    if (kind == Kind::SpacerTop || kind == Kind::SpacerBottom)
        return layout;
    // Takes the group kinds to be declared first in the enum, with SupportUsGroup the last of
    // them; a row kind put before it would be laid out as a header.
    if (kind <= Kind::SupportUsGroup) {
        int right = inner.right();
        if (kind == Kind::AccountsGroup && !trailing.isEmpty()) {
            const int width = metrics.horizontalAdvance(trailing);
            // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 199, a
            // toggle 50 wide covers 140 to 189 and the title ends at 134.
            layout.toggleRect = QRect(right - width + 1, rect.top(), width, rect.height());
            right = layout.toggleRect.left() - kGap;
        }
        layout.titleRect =
            QRect(inner.left(), rect.top(), std::max(0, right - inner.left() + 1), rect.height());
        return layout;
    }

    // Rows start half an icon further in than group titles: in a row at 0 the icon covers 18 to 33
    // and the title starts at 40.
    const int indent = inner.left() + kIconSide / 2;
    layout.iconRect = centredSquare(indent, rect, kIconSide);
    int right = inner.right();
    switch (kind) {
    case Kind::AllAccounts:
    case Kind::Account:
        if (!trailing.isEmpty()) {
            const int width = metrics.horizontalAdvance(trailing);
            layout.balanceRect = QRect(right - width + 1, rect.top(), width, rect.height());
            right = layout.balanceRect.left() - kGap;
        }
        break;
    case Kind::Scheduled:
    case Kind::Budget:
        if (!trailing.isEmpty()) {
            const int height = badgeMetrics.height() + 2;
            // The padding equals the pill's height, half of it for each round end. Metrics 14 high
            // and a number 20 wide give a pill 36 by 16.
            const int width = std::max(height + 4, badgeMetrics.horizontalAdvance(trailing) + height);
            layout.badgeRect =
                QRect(right - width + 1, rect.top() + (rect.height() - height) / 2, width, height);
            right = layout.badgeRect.left() - kGap;
        }
        break;
    case Kind::ReviewLink:
        layout.dismissRect = centredSquare(right - kIconSide + 1, rect, kIconSide);
        right = layout.dismissRect.left() - kGap;
        break;
    default:
        break;
    }
    const int titleLeft = layout.iconRect.right() + 1 + kGap;
    // A row too narrow for its fixed parts leaves the title a width of 0, not a negative one.
    layout.titleRect = QRect(titleLeft, rect.top(), std::max(0, right - titleLeft + 1), rect.height());
    return layout;
}

int SidebarCellLayout::widthToShow(SidebarNode::Kind kind, const QString& title, const QString& trailing,
                                   const QFontMetrics& metrics, const QFontMetrics& badgeMetrics) {
    if (kind == Kind::SpacerTop || kind == Kind::SpacerBottom)
        return 0;
    // In a row wide enough, all that is not the title's room is fixed; the title then needs its advance and
    // a pixel or two, since the whole-pixel advance may be short of the one that eliding measures.
    const QRect wide(0, 0, 10000, kRowHeight);
    // Without trailing text an ordinary row keeps 50 pixels from the title, so a title 80 wide
    // needs 50 + 80 + 2 = 132.
    const SidebarCellLayout layout = compute(wide, kind, trailing, metrics, badgeMetrics);
    return wide.width() - layout.titleRect.width() + metrics.horizontalAdvance(title) + 2;
}
