#pragma once

#include <QSplitter>

// A split view whose dividers are a faint line: black at 6 % over what lies below, in light and dark.
class CustomSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit CustomSplitView(Qt::Orientation orientation, QWidget* parent = nullptr);
    explicit CustomSplitView(QWidget* parent = nullptr) : CustomSplitView(Qt::Horizontal, parent) {}

    static QColor dividerColor() { return QColor(0, 0, 0, 15); }

protected:
    QSplitterHandle* createHandle() override;
};
