#pragma once

#include "shell/sidebar/SidebarNode.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>

// Where the parts of one sidebar row go, from the row's rectangle, its kind, what it shows and the font's
// metrics; no painting. Group rows put their title at the left and, for "Accounts", the inactive-accounts
// toggle at the right; the other rows an icon, the title, and at the right the balance, the badge or the
// review row's close button. The title takes what is left and is elided into it.
struct SidebarCellLayout {
    static constexpr int kGroupHeight = 30;
    static constexpr int kSpacerHeight = 12;
    static constexpr int kRowHeight = 24;
    static constexpr int kIconSide = 16;
    static constexpr int kMargin = 10;
    static constexpr int kGap = 6;

    QRect iconRect;
    QRect titleRect;
    QRect balanceRect; // accounts and All Accounts
    QRect badgeRect;   // Scheduled and budgets with a count above 0
    QRect toggleRect;  // the "Accounts" header
    QRect dismissRect; // the review row

    static int heightFor(SidebarNode::Kind kind);
    // `trailing` is the balance, the badge's number or the toggle's title, as the row shows it.
    // The narrowest row in which the title and the trailing text show whole.
    static int widthToShow(SidebarNode::Kind kind, const QString& title, const QString& trailing,
                           const QFontMetrics& metrics, const QFontMetrics& badgeMetrics);
    static SidebarCellLayout compute(const QRect& rect, SidebarNode::Kind kind, const QString& trailing,
                                     const QFontMetrics& metrics, const QFontMetrics& badgeMetrics);
};
