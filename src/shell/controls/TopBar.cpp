#include "shell/controls/TopBar.h"

#include "model/helpers/ColorExtensions.h"

#include <QPaintEvent>
#include <QPainter>

TopBar::TopBar(QWidget* parent) : QWidget(parent) {}

void TopBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), colorWithHexColorString(QStringLiteral("f2f2f2")));
}
