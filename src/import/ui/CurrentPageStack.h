#pragma once

#include <QStackedWidget>

// A stack of pages that is as large as the page it shows. A plain stack answers a height for a width
// from every page, shown or not (and layouts keep that answer), so a sheet that once showed a tall page
// could never shrink below it. This one answers the size of its current page alone, with wrapping text
// laid out at a readable width.
class CurrentPageStack : public QStackedWidget {
    Q_OBJECT
public:
    static constexpr int kReadableWidth = 440;

    explicit CurrentPageStack(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Its height is the one of sizeHint: the stack's own height for a width would be the tallest page's.
    bool hasHeightForWidth() const override { return false; }
};
