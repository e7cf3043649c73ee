/*
 * Sets up a splitter with one-pixel dividers, drawn by its own handle type, and panes that
 * dragging cannot collapse.
 */
#include "shell/controls/CustomSplitView.h"

#include "shell/controls/CustomSplitViewHandle.h"

CustomSplitView::CustomSplitView(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

QSplitterHandle* CustomSplitView::createHandle() {
    return new CustomSplitViewHandle(orientation(), this);
}
