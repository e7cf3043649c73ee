#pragma once

#include <QLabel>

// The status bar's clickable text: a label that reports a click when the left button goes up inside it,
// so the click acts on release. Its text is plain unless a screen composes rich text from escaped parts.
class StatusField : public QLabel {
    Q_OBJECT
public:
    explicit StatusField(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
