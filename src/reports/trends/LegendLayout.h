#pragma once

#include <QList>

#include <optional>

// The segments of the legend button, left to right, from the widths of the titles and of the overflow
// image. Each label's segment holds a dot, its title and a separator; the overflow segment follows the
// labels. `positions` holds the left edge of every label's segment, then the overflow segment's left
// edge, then the right end: segment i spans positions[i] to positions[i + 1], and the segment whose
// number equals the number of labels is the overflow segment.
struct LegendLayout {
    static constexpr qreal kStart = 1;
    static constexpr qreal kDotLeft = 8;
    static constexpr qreal kDotSize = 9;
    static constexpr qreal kTitleLeft = 23;
    static constexpr qreal kTitleToSeparator = 8.5;
    static constexpr qreal kTitleToNext = 9;
    static constexpr qreal kOverflowPadding = 8;

    QList<qreal> positions;

    static LegendLayout compute(const QList<qreal>& titleWidths, qreal overflowImageWidth);

    int labelCount() const { return int(positions.size()) - 2; }
    int overflowSegment() const { return labelCount(); }
    qreal width() const { return positions.isEmpty() ? 0 : positions.last(); }
    // The x of label i's separator line.
    qreal separatorX(int label) const { return positions[label + 1] - kTitleToNext + kTitleToSeparator; }
    // The segment under x; none left of the first or right of the end.
    std::optional<int> segmentAt(qreal x) const;
};
