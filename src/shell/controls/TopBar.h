#pragma once

#include <QWidget>

// A plain bar filled with the light grey "f2f2f2".
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
