#include "shell/controls/Sidebar.h"

#include "model/General.h"
#include "shell/controls/SidebarButton.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
QFont footerFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(12);
    return font;
}
} // namespace

Sidebar::Sidebar(QWidget* parent) : QWidget(parent) {}

void Sidebar::addButton(SidebarButton* button) {
    buttons_.append(button);
    button->setSidebar(this);
    button->setParent(this);
    layoutButtons();
    button->show();
}

void Sidebar::layoutButtons() {
    int y = 0;
    for (SidebarButton* button : buttons_) {
        const int height = button->idealSize().height();
        button->setGeometry(onLeft_ ? 0 : 1, y, std::max(0, width() - 1), height);
        y += height;
    }
}

void Sidebar::resizeEvent(QResizeEvent*) {
    layoutButtons();
}

int Sidebar::buttonsBottom() const {
    return buttons_.isEmpty() ? 0 : buttons_.last()->geometry().bottom() + 1;
}

void Sidebar::selectButton(SidebarButton* button) {
    for (SidebarButton* each : buttons_)
        each->setSelected(each == button);
    update();
    for (SidebarButton* each : buttons_)
        each->update();
}

SidebarButton* Sidebar::selectedButton() const {
    for (SidebarButton* button : buttons_)
        if (button->isSelected())
            return button;
    return nullptr;
}

bool Sidebar::savingsAreLoss() const {
    return overallSavings_ && overallSavings_->isNegative();
}

QString Sidebar::savingsPrefix() const {
    return savingsAreLoss() ? QStringLiteral("Loss: ") : QStringLiteral("Savings: ");
}

QString Sidebar::savingsAmount() const {
    if (!overallSavings_)
        return QString();
    return General::formatterForHomeCurrency().stringForObjectValue(
        QVariant::fromValue(overallSavings_->absolute_dl()));
}

int Sidebar::footerTextWidth() const {
    const QFontMetricsF metrics(footerFont(font()));
    return int(std::ceil(metrics.horizontalAdvance(savingsPrefix() + savingsAmount())));
}

int Sidebar::idealWidth() const {
    int width = 0;
    for (const SidebarButton* button : buttons_)
        width = std::max(width, button->idealSize().width());
    if (showOverallSavings_)
        width = std::max(width, footerTextWidth() + 28 + 5 + kSmallArrowSize.width());
    return width + 1;
}

QSize Sidebar::sizeToFit() {
    resize(idealWidth(), height());
    return size();
}

void Sidebar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(0xF2, 0xF2, 0xF2));
    const qreal bottom = buttonsBottom();
    painter.setPen(QPen(QColor(0xFB, 0xFB, 0xFB), 1));
    painter.drawLine(QPointF(0, bottom + 0.5), QPointF(width() - 1, bottom + 0.5));
    painter.setPen(QPen(QColor(0xD4, 0xD4, 0xD4), 1));
    const qreal x = onLeft_ ? width() - 0.5 : 0.5;
    painter.drawLine(QPointF(x, 0), QPointF(x, height()));
    if (!showOverallSavings_ || !overallSavings_)
        return;

    const QFont font = footerFont(this->font());
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QPointF origin(14, bottom + 7 + metrics.ascent());
    painter.setPen(QColor(0x22, 0x22, 0x22));
    painter.drawText(origin, savingsPrefix());
    painter.setPen(savingsAreLoss() ? QColor(0xCC, 0x00, 0x00) : QColor(0x25, 0x8B, 0x19));
    painter.drawText(origin + QPointF(metrics.horizontalAdvance(savingsPrefix()), 0), savingsAmount());

    const QRectF arrow(footerTextWidth() + 14 + 5, bottom + 9, kSmallArrowSize.width(),
                       kSmallArrowSize.height());
    QPainterPath path;
    if (savingsAreLoss()) {
        path.moveTo(arrow.topLeft());
        path.lineTo(arrow.topRight());
        path.lineTo(arrow.center().x(), arrow.bottom());
    } else {
        path.moveTo(arrow.bottomLeft());
        path.lineTo(arrow.bottomRight());
        path.lineTo(arrow.center().x(), arrow.top());
    }
    path.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, savingsAreLoss() ? QColor(0xCC, 0x00, 0x00) : QColor(0x25, 0x8B, 0x19));
}
