/*
 * Keeps the list of crumbs and computes where their names and chevrons are drawn. layout()
 * produces the boxes and crumbAt() searches them, so the index it finds can go straight to
 * click().
 */
#include "reports/breakdown/BreadcrumbTrail.h"

#include "platform/foundation/Assert.h"

#include <QFontMetricsF>

#include <cmath>

void BreadcrumbTrail::addBreadcrumb(const QString& name, const QVariant& representedObject) {
    crumbs_.append({name, representedObject});
}

void BreadcrumbTrail::clearCrumbs() {
    crumbs_.clear();
}

void BreadcrumbTrail::resetToRoot() {
    DL_ASSERT(!crumbs_.isEmpty(), "the trail should hold a crumb");
    // The size check also matters for an empty trail, which resizing to 1 would fill with a blank
    // crumb.
    if (crumbs_.size() > 1)
        crumbs_.resize(1);
}

QString BreadcrumbTrail::labelOfTopmostCrumb() const {
    return crumbs_.isEmpty() ? QString() : crumbs_.last().name;
}

std::optional<BreadcrumbTrail::Crumb> BreadcrumbTrail::click(int index) {
    // With three crumbs, index 0 leaves one and returns it, while index 2 changes nothing. On an
    // empty trail the bound is -1, so every index is refused.
    if (index < 0 || index >= crumbs_.size() - 1)
        return std::nullopt;
    crumbs_.resize(index + 1);
    return crumbs_.last();
}

QList<BreadcrumbTrail::Piece> BreadcrumbTrail::layout(const QFont& labelFont, const QFont& currentFont,
                                                      const QFont& chevronFont, qreal height) const {
    QList<Piece> pieces;
    qreal x = kLeftInset;
    const QFontMetricsF chevronMetrics(chevronFont);
    for (int index = 0; index < crumbs_.size(); ++index) {
        const bool isLast = index == crumbs_.size() - 1;
        const QFontMetricsF metrics(isLast ? currentFont : labelFont);
        const qreal width = metrics.horizontalAdvance(crumbs_[index].name);
        pieces.append({crumbs_[index].name,
                       QRectF(x, (height - metrics.height()) / 2, width, metrics.height()), index, isLast});
        // Advances are rounded up so that each piece starts on a whole unit: a name 40.3 wide at x
        // 19 puts the chevron at 19 + 41 + 7 = 67.
        x += std::ceil(width) + kGap;
        if (!isLast) {
            const qreal chevronWidth = chevronMetrics.horizontalAdvance(kChevron);
            pieces.append(
                {kChevron,
                 QRectF(x, (height - chevronMetrics.height()) / 2, chevronWidth, chevronMetrics.height()), -1,
                 false});
            x += std::ceil(chevronWidth) + kGap;
        }
    }
    return pieces;
}

// Boxes cover just the text, so a point in a gap, on a chevron or on the last crumb gives -1.
int BreadcrumbTrail::crumbAt(const QList<Piece>& pieces, const QPointF& point) {
    for (const Piece& piece : pieces)
        if (piece.crumb >= 0 && !piece.isCurrent && piece.rect.contains(point))
            return piece.crumb;
    return -1;
}
