/*
 * Rebuilds a path element by element, then closes it if anything was drawn.
 */
#include "model/helpers/PathExtensions.h"

std::optional<QPainterPath> CGPath(const QPainterPath& path) {
    if (path.elementCount() == 0)
        return std::nullopt;
    QPainterPath copy;
    // The first line or curve clears this for good, so only a path made of moves alone is returned
    // without closing.
    bool closed = true;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            copy.moveTo(element);
            break;
        case QPainterPath::LineToElement:
            copy.lineTo(element);
            closed = false;
            break;
        case QPainterPath::CurveToElement:
            // A cubic curve: this element is the first control point, two data elements follow.
            if (i + 2 < path.elementCount()) {
                copy.cubicTo(element, path.elementAt(i + 1), path.elementAt(i + 2));
                // Steps over the two data elements just used; a curve lacking them is dropped.
                i += 2;
                closed = false;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    if (!closed)
        copy.closeSubpath();
    // The fill rule is not among the elements, so it must be copied separately.
    copy.setFillRule(path.fillRule());
    return copy;
}
