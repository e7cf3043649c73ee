#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A row of a printed or laid-out list whose only drawing is its separator: one straight line along its
// bottom edge, `lineWidth` wide in `lineColor`. The line is centred on the bottom edge, so only its upper
// half falls inside the row and two rows stacked edge to edge share one line of the full width. Its cells
// are child widgets that the owner finds by their tag (the "tag" property).
class RowView : public QWidget {
    Q_OBJECT
public:
    explicit RowView(QWidget* parent = nullptr);

    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width);
    // The colour set, or the grid-line colour of the current appearance while none is.
    QColor lineColor() const;
    void setLineColor(const QColor& color);

    // The part of the line that falls inside the row, in its coordinates.
    QRectF lineRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal lineWidth_ = 1.0;
    std::optional<QColor> lineColor_;
};
