#pragma once

#include <QLabel>

// A label that also acts when pressed: the press is handled as any label handles it (selecting text, a
// link of its own), then clicked() is sent. Its text is plain unless the owner composes rich text.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
