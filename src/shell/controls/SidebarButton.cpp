#include "shell/controls/SidebarButton.h"

#include "model/General.h"
#include "platform/foundation/Assert.h"
#include "shell/controls/Sidebar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QFont textFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// Text with the application's inset shadow under it: white at 70 %, 1.3 points lower.
void drawInset(QPainter& painter, const QPointF& baseline, const QString& text, const QColor& color) {
    painter.setPen(QColor(255, 255, 255, 178));
    painter.drawText(baseline + QPointF(0, 1.3), text);
    painter.setPen(color);
    painter.drawText(baseline, text);
}

void drawArrow(QPainter& painter, const QRectF& box, bool down, const QColor& color) {
    QPainterPath path;
    if (down) {
        path.moveTo(box.left(), box.top() + box.height() * 0.35);
        path.lineTo(box.right(), box.top() + box.height() * 0.35);
        path.lineTo(box.center().x(), box.bottom());
    } else {
        path.moveTo(box.left(), box.top() + box.height() * 0.65);
        path.lineTo(box.right(), box.top() + box.height() * 0.65);
        path.lineTo(box.center().x(), box.top());
    }
    path.closeSubpath();
    painter.fillPath(path, color);
}
} // namespace

SidebarButton::SidebarButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover, false);
}

bool SidebarButton::isDown() const {
    if (isIncome_) {
        DL_ASSERT(!amount_.isNegative(),
                  qPrintable(QStringLiteral("%1 should be positive").arg(amount_.toString())));
        return false;
    }
    return !(amount_ > Decimal());
}

QString SidebarButton::subtitle() const {
    CurrencyFormatter formatter = General::formatterForHomeCurrency();
    if (!showCents_)
        formatter.setMaximumFractionDigits(0);
    return formatter.stringForObjectValue(QVariant::fromValue(amount_.absolute_dl()));
}

QString SidebarButton::arrow() const {
    if (isDown())
        return colorCoded_ ? QStringLiteral("redDownArrow") : QStringLiteral("downArrow");
    return colorCoded_ ? QStringLiteral("greenUpArrow") : QStringLiteral("upArrow");
}

QSize SidebarButton::idealSize() const {
    isDown(); // an income button with a negative amount stops here
    const QFontMetricsF metrics(textFont(font()));
    const qreal widest = std::max(metrics.horizontalAdvance(title_), metrics.horizontalAdvance(subtitle()));
    return QSize(int(std::ceil(widest)) + kArrowSize.width() + 37 + 6, kHeight);
}

void SidebarButton::paintEvent(QPaintEvent*) {
    const QString arrowName = arrow();
    const QString amountText = subtitle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor firstLine(0xCA, 0xCA, 0xCA);
    QColor secondLine(0xFB, 0xFB, 0xFB);
    if (selected_) {
        QLinearGradient highlight(0, 1, 0, height());
        highlight.setColorAt(0, QColor(0xDC, 0xE6, 0xF0));
        highlight.setColorAt(1, QColor(0xC8, 0xD6, 0xE6));
        painter.fillRect(QRectF(0, 1, width(), height() - 1), highlight);
        firstLine = QColor(0xB3, 0xB3, 0xB3);
        secondLine = QColor(0xE5, 0xEC, 0xF2);
    }
    painter.setPen(QPen(firstLine, 1));
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
    painter.setPen(QPen(secondLine, 1));
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));

    // The arrow's box stands at (16, 29) from the bottom in the original's upward coordinates.
    const QRectF arrowBox(16, height() - 29 - kArrowSize.height(), kArrowSize.width(), kArrowSize.height());
    const QColor arrowColor = arrowName == QLatin1String("redDownArrow")   ? QColor(0xCC, 0x00, 0x00)
                              : arrowName == QLatin1String("greenUpArrow") ? QColor(0x25, 0x8B, 0x19)
                                                                           : QColor(0x66, 0x66, 0x66);
    drawArrow(painter, arrowBox, isDown(), arrowColor);

    const QFont font = textFont(this->font());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal x = kArrowSize.width() + 16 + 6;
    // Subtitle 10 points above the bottom, title 3 points above the subtitle.
    const qreal subtitleBaseline = height() - 10 - metrics.descent();
    const qreal titleBaseline = subtitleBaseline - metrics.height() - 3;
    drawInset(painter, QPointF(x, titleBaseline), title_, QColor(0x22, 0x22, 0x22));
    drawInset(painter, QPointF(x, subtitleBaseline), amountText, QColor(0x44, 0x44, 0x44));
}

void SidebarButton::mousePressEvent(QMouseEvent* event) {
    event->accept(); // no press tracking, no highlight while held
}

void SidebarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (sidebar_)
        sidebar_->selectButton(this);
    emit clicked();
}
