#pragma once

#include <QSplitterHandle>

// The divider of a CustomSplitView: its colour over the whole handle.
class CustomSplitViewHandle : public QSplitterHandle {
    Q_OBJECT
public:
    CustomSplitViewHandle(Qt::Orientation orientation, QSplitter* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
