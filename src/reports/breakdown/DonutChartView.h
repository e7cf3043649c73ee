#pragma once

#include "reports/breakdown/DonutGeometry.h"
#include "reports/breakdown/PieSlice.h"

#include <QPointer>
#include <QWidget>

class Tooltip;

// The donut of the breakdown: one ring of slices clockwise from 12 o'clock, as large and round as the
// view allows (DonutGeometry), no text of its own. Hovering shows the slice's share and name in the shared
// tooltip at the slice's middle; a click reports the slice under the pointer (-1 when none was hovered).
class DonutChartView : public QWidget {
    Q_OBJECT
public:
    explicit DonutChartView(QWidget* parent = nullptr);

    void setSlices(const QList<PieSlice>& slices);
    const QList<PieSlice>& slices() const { return slices_; }
    // The tooltip shown on hover; its content widget gives the coordinates it is placed in.
    void setTooltip(Tooltip* tooltip) { tooltip_ = tooltip; }
    QSize sizeHint() const override { return {260, 260}; }

signals:
    void sliceClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hideTooltip();

    QList<PieSlice> slices_;
    QList<DonutGeometry::Span> spans_;
    Decimal total_;
    int hovered_ = -1;
    QPointer<Tooltip> tooltip_;
};
