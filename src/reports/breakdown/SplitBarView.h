#pragma once

#include "platform/foundation/Decimal.h"

#include <QWidget>

// The income/expense bar under the legend: the expense's share in red from the left, the rest in green;
// an empty track when both are zero.
class SplitBarView : public QWidget {
    Q_OBJECT
public:
    explicit SplitBarView(QWidget* parent = nullptr);
    void setTotals(const Decimal& expense, const Decimal& income);
    QSize sizeHint() const override { return {200, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Decimal expense_;
    Decimal income_;
};
