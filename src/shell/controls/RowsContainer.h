#pragma once

#include <QWidget>

class QVBoxLayout;

// A plain surface whose rows stack from its top, one under the other in the order they are added, with
// no gap; whatever height is left stays empty below them.
class RowsContainer : public QWidget {
    Q_OBJECT
public:
    explicit RowsContainer(QWidget* parent = nullptr);

    bool isFlipped() const { return true; }
    void addRow(QWidget* row);

private:
    QVBoxLayout* rows_;
};
