#include "shell/controls/CustomSplitViewHandle.h"

#include "shell/controls/CustomSplitView.h"

#include <QPainter>

CustomSplitViewHandle::CustomSplitViewHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {}

void CustomSplitViewHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A 1-point divider is given a wider grab area by margins; only its contents are the line.
    painter.fillRect(contentsRect(), CustomSplitView::dividerColor());
}
