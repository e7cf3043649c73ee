/*
 * Paints a button made of segments and reports which one was pressed. No measurement is cached:
 * sizing, painting, hit testing and tool tips each call contentLayout, which measures the labels
 * in the current font, so what is drawn and what is hit agree. The widget has a fixed size, so
 * setLabels and changeEvent must set it again when the labels, font or style change. Presses and
 * keys end in segmentClicked; the labels stay as they are until setLabels is called.
 */
#include "reports/trends/LegendButton.h"

#include "widgets/NamedImages.h"
#include "widgets/TrendsDefines.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolTip>
#include <QtMath>

namespace {
QSize overflowSize() {
    const QSize natural = NamedImages::naturalSize(LegendButton::kOverflowImage);
    return natural.isEmpty() ? QSize(12, 12) : natural;
}
} // namespace

LegendButton::LegendButton(QWidget* parent) : QWidget(parent) {
    // Tab reaches the button, but a click does not take the keyboard focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Qt repaints a hover widget when the mouse enters or leaves, which lets the bezel follow the
    // hover state.
    setAttribute(Qt::WA_Hover);
}

void LegendButton::setLabels(const QList<LegendLabel>& labels) {
    labels_ = labels;
    // sizeHint measures labels_, so the new labels have to be stored first.
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

LegendLayout LegendButton::contentLayout() const {
    const QFontMetricsF metrics(font());
    QList<qreal> widths;
    // Widths are rounded up, so a title measuring 40.2 gets 41 and does not run into its
    // separator.
    for (const LegendLabel& label : labels_)
        widths.append(std::ceil(metrics.horizontalAdvance(label.title)));
    return LegendLayout::compute(widths, overflowSize().width());
}

QSize LegendButton::sizeHint() const {
    // A font 17 high gives a height of 25; one 10 high would give 18 and is raised to the minimum
    // of 20.
    const int height = std::max(kMinimumHeight, qCeil(QFontMetricsF(font()).height()) + 8);
    return QSize(qCeil(contentLayout().width()), height);
}

void LegendButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The button's own bezel in the style of the desktop.
    QStyleOptionButton bezel;
    bezel.initFrom(this);
    bezel.features = QStyleOptionButton::None;
    // Only the bevel is drawn by the style, as the contents are painted by hand over it.
    style()->drawControl(QStyle::CE_PushButtonBevel, &bezel, &painter, this);

    const LegendLayout layout = contentLayout();
    const QFontMetricsF metrics(font());
    const qreal middle = height() / 2.0;
    const bool dark = TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark;
    const QColor line = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 26);
    for (int i = 0; i < labels_.size(); ++i) {
        const qreal x = layout.positions[i];
        // In a button 25 high the middle is 12.5, so the dot, 9 high, starts at 8.
        const QRectF dot(x + LegendLayout::kDotLeft, middle - LegendLayout::kDotSize / 2,
                         LegendLayout::kDotSize, LegendLayout::kDotSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TrendsDefines::colorWithName(labels_[i].colorName).value_or(Qt::gray));
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 31), 0.5));
        painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));

        painter.setPen(palette().color(QPalette::ButtonText));
        // drawText with a point expects the baseline: half the font height up from the middle
        // gives the text's top, and the ascent leads down to the baseline.
        const qreal baseline = middle - metrics.height() / 2 + metrics.ascent();
        painter.drawText(QPointF(x + LegendLayout::kTitleLeft, baseline), labels_[i].title);

        const bool last = i + 1 == labels_.size();
        // The last separator borders the overflow segment and runs nearly the full height; those
        // between labels are shorter.
        const qreal inset = last ? 1 : 4;
        painter.setPen(QPen(line, 1));
        const qreal separator = layout.separatorX(i);
        painter.drawLine(QPointF(separator, inset), QPointF(separator, height() - inset));
    }
    const QSize image = overflowSize();
    // The layout has an overflow edge even without labels, so this index is valid for an empty
    // legend too.
    const QRect imageRect(qRound(layout.positions[layout.overflowSegment()] + LegendLayout::kOverflowPadding),
                          qFloor(height() / 2.0 - image.height() / 2.0), image.width(), image.height());
    NamedImages::templateIcon(kOverflowImage)
        .paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void LegendButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press left of the first segment or beyond the end sends nothing.
    if (const std::optional<int> segment = contentLayout().segmentAt(event->position().x()))
        emit segmentClicked(*segment);
}

bool LegendButton::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> segment = contentLayout().segmentAt(help->pos().x());
    // Outside the segments a tip still showing for a neighbouring segment is taken down.
    if (!segment) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The overflow segment's number equals the number of labels, so the range check tells it apart
    // and keeps at() within the list.
    const QString text = *segment >= 0 && *segment < labels_.size()
                             ? tr("Click to remove \"%1\" from the chart").arg(labels_.at(*segment).title)
                             : tr("Choose the series shown");
    // The title is the person's own text: escaped inside markup, so that it shows as typed.
    QToolTip::showText(help->globalPos(),
                       QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped()), this);
    return true;
}

void LegendButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit segmentClicked(contentLayout().overflowSegment());
        return;
    }
    QWidget::keyPressEvent(event);
}

void LegendButton::changeEvent(QEvent* event) {
    // The fixed size would otherwise keep the width measured with the old font or style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        setFixedSize(sizeHint());
    QWidget::changeEvent(event);
}
