/*
 * The text lives in a child label, and the widget sizes itself around it and paints the rounded
 * background behind it. Each new text measures both again, so the background keeps fitting.
 */
#include "reports/trends/LineChartTickView.h"

#include "widgets/TrendsDefines.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

LineChartTickView::LineChartTickView(QWidget* parent) : QWidget(parent), stringLabel_(new QLabel(this)) {
    // Pointer events pass through to the chart below, so hovering works under a label too.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    stringLabel_->setTextFormat(Qt::PlainText);
    stringLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    stringLabel_->move(kPadding, kPadding);
    calculateSize();
}

void LineChartTickView::setStringValue(const QString& text) {
    stringLabel_->setText(text);
    calculateSize();
    // A new text also makes a hidden label visible, so a caller that wants it hidden must hide it
    // after setting the text.
    show();
}

QString LineChartTickView::stringValue() const {
    return stringLabel_->text();
}

int LineChartTickView::labelHeight() const {
    return stringLabel_->sizeHint().height() + 2 * kPadding;
}

void LineChartTickView::calculateSize() {
    const QSize fitting = stringLabel_->sizeHint();
    // No layout manages the label, so it would keep its old size and cut off a longer text.
    stringLabel_->resize(fitting);
    resize(fitting.width() + 2 * kPadding, fitting.height() + 2 * kPadding);
}

void LineChartTickView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(background, TrendsDefines::colorWithName(QStringLiteral("ColorTrendYLabelBackground"))
                                     .value_or(palette().color(QPalette::Base)));
}
