#pragma once

#include <QFrame>

class QListView;
class TrendsSeriesModel;

// The series popover: a small window below the legend button listing every chartable series with a
// coloured check box (ColorCheckboxCell) over the series model. It closes when the user clicks elsewhere
// or presses Escape.
class LegendPopoverController : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAnchorWidth = 36;
    static constexpr int kMaximumVisibleRows = 14;

    explicit LegendPopoverController(TrendsSeriesModel& model, QWidget* parent = nullptr);

    // Shows the popover below the rightmost 36 pixels of `anchor` (again at its current place when it is
    // shown already).
    void showAt(QWidget* anchor);
    void updatePositionIfShown(QWidget* anchor);

    QListView* tableView() const { return tableView_; }

private:
    void place(QWidget* anchor);

    TrendsSeriesModel& model_;
    QListView* tableView_;
};
