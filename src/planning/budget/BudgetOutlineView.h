#pragma once

#include <QTreeView>

// The budget screen's outline: rows never select on a click (the screen selects them itself), every
// click is told with its row and column, the today needle is drawn across the rows at the share of the
// period that has passed, and the pointer over a bar asks for that bar's tooltip.
class BudgetOutlineView : public QTreeView {
    Q_OBJECT
public:
    static inline const QColor kNeedleColor{0xEC, 0x76, 0x63};

    explicit BudgetOutlineView(QWidget* parent = nullptr);

    void setNeedle(bool shouldDraw, float elapsedShare);
    bool shouldDrawNeedle() const { return shouldDrawNeedle_; }
    float needlePercentage() const { return needlePercentage_; }
    // Where the needle stands in the viewport now; empty when it is hidden (no rows, not in the period).
    QRectF needleRect() const;
    // The middle of the filled part of the bar of that row, in the viewport.
    QPointF barFillCenter(const QModelIndex& index) const;
    // The bar of that row, in the viewport.
    QRectF barRect(const QModelIndex& index) const;
    // The room before every bar for the rows' actual amounts: the widest of them, children included.
    qreal amountWidth() const { return amountWidth_; }
    void setModel(QAbstractItemModel* model) override;

signals:
    // A click on a row (an invalid index: on no row) in a column (-1 outside every column).
    void rowClicked(const QModelIndex& index, int column);
    void barHovered(const QModelIndex& index, const QPointF& point);
    void hoverEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void measureAmounts();

    bool shouldDrawNeedle_ = true;
    qreal amountWidth_ = 0;
    float needlePercentage_ = 0;
};
