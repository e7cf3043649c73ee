#pragma once

#include <QWidget>

// The drill-down header above the legend: the group's name in semibold, then its share in the regular
// font, both plain text. A click goes back to the side's top level.
class BreakdownBreadcrumbView : public QWidget {
    Q_OBJECT
public:
    explicit BreakdownBreadcrumbView(QWidget* parent = nullptr);
    void setText(const QString& name, const QString& detail);
    QString text() const { return name_ + detail_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString name_;
    QString detail_;
};
