#pragma once

#include <QRect>
#include <QWidget>

class BreakdownBreadcrumbView;
class QListView;

// The legend's place beside the donut, with the drill-down header laid over its top: while a group is
// shown the legend is shorter by exactly the header's height (its bottom stays where it was) and the
// header, at its own size, sits directly on top of it at the legend's left edge; hiding the header gives
// the room back. The header keeps its own height and spans the legend's width.
class BreakdownLegendArea : public QWidget {
    Q_OBJECT
public:
    struct Geometry {
        QRect header; // empty while hidden
        QRect legend;
    };
    static Geometry geometry(const QSize& area, int headerHeight, bool headerShown);

    BreakdownLegendArea(BreakdownBreadcrumbView* header, QListView* legend, QWidget* parent = nullptr);

    void setHeaderShown(bool shown);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    BreakdownBreadcrumbView* header_;
    QListView* legend_;
    bool headerShown_ = false;
};
