#pragma once

#include <QLabel>

// A label on a pill: left cap, stretched middle and right cap ("roundedLeft", "roundedMiddle",
// "roundedRight", or their dark variants), drawn over the whole label, then its text. Plain text.
class RoundedLabel : public QLabel {
    Q_OBJECT
public:
    explicit RoundedLabel(QWidget* parent = nullptr);

    // The three parts' rectangles for a label of that size: the caps keep their width (at the label's
    // height), the middle takes the rest; a label narrower than both caps shares its width between them.
    static QList<QRect> partRects(const QSize& size, int capWidth);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
