#pragma once

#include <QRect>
#include <QWidget>

// A panel background for a message: a top cap, a stretched middle and a bottom cap drawn from the images
// "messageBoxTop", "messageBoxMiddle" and "messageBoxBottom", over the whole width. Its children are the
// message.
class MessageBox : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QRect top;
        QRect middle;
        QRect bottom;
    };
    // The caps keep their own heights and the middle takes the rest; a rectangle lower than both caps
    // shares its height between them, with nothing left for the middle.
    static Parts threePartRects(const QRect& rect, int topHeight, int bottomHeight);

    explicit MessageBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
