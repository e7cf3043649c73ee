#pragma once

#include "reports/breakdown/BreadcrumbTrail.h"

#include <QWidget>

// The breadcrumb trail above the chart: crumbs separated by a chevron, the last one bold. Pressing and
// releasing over an earlier crumb reports it; moving off it before the release reports nothing.
class BreadcrumbPathView : public QWidget {
    Q_OBJECT
public:
    explicit BreadcrumbPathView(QWidget* parent = nullptr);

    void setTrail(const BreadcrumbTrail& trail);
    QList<BreadcrumbTrail::Piece> pieces() const;
    QSize sizeHint() const override { return {300, 30}; }

signals:
    void crumbClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QFont currentFont() const;
    QFont chevronFont() const;

    BreadcrumbTrail trail_;
    int currentCrumb_ = -1;
};
