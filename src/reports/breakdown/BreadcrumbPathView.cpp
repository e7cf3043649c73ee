/*
 * Draws a breadcrumb trail in a strip of fixed height and turns left clicks on earlier crumbs into
 * a signal. The boxes are laid out anew for each paint and mouse event from the same fonts and
 * height, so what is hit matches what is drawn. The view cuts its own copy of the trail on a
 * click.
 */
#include "reports/breakdown/BreadcrumbPathView.h"

#include "widgets/TrendsDefines.h"

#include <QMouseEvent>
#include <QPainter>

BreadcrumbPathView::BreadcrumbPathView(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events would arrive only while a button is held, and the hand cursor
    // would not follow a plain hover.
    setMouseTracking(true);
    setFixedHeight(30);
}

QFont BreadcrumbPathView::labelFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    return font;
}

QFont BreadcrumbPathView::currentFont() const {
    QFont font = labelFont();
    font.setBold(true);
    return font;
}

QFont BreadcrumbPathView::chevronFont() const {
    QFont font = currentFont();
    font.setPixelSize(17);
    return font;
}

// The old hover index may not exist in the new trail, so it and the cursor are reset.
void BreadcrumbPathView::setTrail(const BreadcrumbTrail& trail) {
    trail_ = trail;
    currentCrumb_ = -1;
    unsetCursor();
    update();
}

QList<BreadcrumbTrail::Piece> BreadcrumbPathView::pieces() const {
    return trail_.layout(labelFont(), currentFont(), chevronFont(), height());
}

void BreadcrumbPathView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark;
    painter.fillRect(rect(), dark ? QColor(0x32, 0x32, 0x35) : QColor(0xF2, 0xF2, 0xF2));
    for (const BreadcrumbTrail::Piece& piece : pieces()) {
        // Chevrons carry crumb -1, so this test has to precede the ones for crumbs.
        if (piece.crumb < 0) {
            painter.setFont(chevronFont());
            painter.setPen(QColor(0x85, 0x9D, 0xBA));
        } else if (piece.isCurrent) {
            painter.setFont(currentFont());
            painter.setPen(palette().color(QPalette::WindowText));
        } else {
            painter.setFont(labelFont());
            painter.setPen(dark ? QColor(0x8F, 0xB8, 0xE6) : QColor(0x23, 0x4E, 0x79));
        }
        painter.drawText(piece.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
    }
}

void BreadcrumbPathView::mouseMoveEvent(QMouseEvent* event) {
    currentCrumb_ = BreadcrumbTrail::crumbAt(pieces(), event->position());
    if (currentCrumb_ >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void BreadcrumbPathView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    currentCrumb_ = BreadcrumbTrail::crumbAt(pieces(), event->position());
    if (currentCrumb_ < 0)
        return;
    // The index is kept aside because the hover state is cleared before the signal. The trail is
    // cut first, so a listener already finds it shortened: clicking crumb 0 of three leaves one.
    const int clicked = currentCrumb_;
    trail_.click(clicked);
    currentCrumb_ = -1;
    update();
    emit crumbClicked(clicked);
}

void BreadcrumbPathView::leaveEvent(QEvent*) {
    currentCrumb_ = -1;
    unsetCursor();
}
