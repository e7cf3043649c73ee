#pragma once

#include "reports/trends/LegendLayout.h"
#include "reports/trends/TrendsChartEntry.h"

#include <QWidget>

// The trends toolbar's legend: one segment per shown series (a coloured dot, the title, a thin separator)
// and an overflow mark at the end. A press on a series' segment sends that segment's number; a press on
// the overflow mark sends the number of labels (the overflow segment). The press is sent at once, without
// tracking. From the keyboard, Space or Return sends the overflow segment (the series popover).
// Titles are plain text. Hovering a segment tells what a click on it does.
class LegendButton : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOverflowImage = QStringLiteral("ButtonOverflow");
    static constexpr int kMinimumHeight = 20;

    explicit LegendButton(QWidget* parent = nullptr);

    void setLabels(const QList<LegendLabel>& labels);
    const QList<LegendLabel>& labels() const { return labels_; }
    // The segments measured for the current labels and font (nothing drawn).
    LegendLayout contentLayout() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void segmentClicked(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<LegendLabel> labels_;
};
