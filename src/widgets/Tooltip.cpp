/*
 * Shows a small text box with an arrow beside a point of the content widget. showTitle() measures
 * the texts, has TooltipLayout::compute() place the parts, turns the arrow to suit and moves the
 * widget; paintEvent() then only draws from the stored texts, layout and arrow. Both measure with
 * titleFont(), and they have to agree, or the text would not fit the places computed for it.
 */
#include "widgets/Tooltip.h"

#include "model/helpers/ImageExtensions.h"
#include "widgets/NamedImages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {
const QString arrowName = QStringLiteral("TooltipNib");
constexpr qreal cornerRadius = 3.0;
constexpr qreal bodyOpacity = 0.7;
constexpr qreal subtitleOpacity = 0.6;
} // namespace

Tooltip::Tooltip(QWidget* content, QWidget* parent) : QWidget(parent ? parent : content), m_content(content) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps Qt from showing this child along with its parent before the first
    // showTitle().
    hide();
}

void Tooltip::setTitleLeft(bool titleLeft) {
    // Takes effect at the next showTitle(), as the text positions are computed there.
    m_titleLeft = titleLeft;
}

QFont Tooltip::titleFont() const {
    return font();
}

QImage Tooltip::arrowImage() {
    // Drawn once per screen pixel ratio: a hovering pointer shows the tooltip many times a second.
    if (m_storedArrow.isNull() || m_storedArrow.devicePixelRatio() != devicePixelRatioF())
        m_storedArrow =
            NamedImages::image(arrowName, NamedImages::naturalSize(arrowName), devicePixelRatioF());
    return m_storedArrow;
}

QRect Tooltip::visibleRectOf(const QWidget* widget) {
    if (!widget)
        return QRect();
    // Cuts the rectangle by each ancestor up to the window, after moving the ancestor's rectangle
    // into the widget's coordinates. A 300x200 widget at (0, -50) in a 300x100 parent has offset
    // (0, -50), so the parent's rectangle moves to (0, 50) and rows 50 to 149 remain.
    QRect visible = widget->rect();
    QPoint offset; // the widget's origin in the ancestor's coordinates
    for (const QWidget* child = widget; child->parentWidget() && !child->isWindow();
         child = child->parentWidget()) {
        offset += child->pos();
        visible &= child->parentWidget()->rect().translated(-offset);
    }
    return visible;
}

void Tooltip::showTitle(const QString& title, const std::optional<QString>& subtitle, const QPointF& point,
                        qreal offset) {
    m_title = title;
    m_subtitle = subtitle;

    const QFontMetricsF metrics(titleFont());
    const QImage storedArrow = arrowImage();
    TooltipLayout::Input input;
    // Rounded up, so that a fractional text width never loses its last pixel column.
    input.titleSize = QSize(qCeil(metrics.horizontalAdvance(title)), qCeil(metrics.height()));
    input.hasSubtitle = subtitle.has_value();
    input.subtitleWidth = subtitle ? qCeil(metrics.horizontalAdvance(*subtitle)) : 0;
    input.titleLeft = m_titleLeft;
    input.arrowSize = storedArrow.deviceIndependentSize().toSize();
    input.point = point;
    input.offset = qRound(offset);
    input.visibleRect = visibleRectOf(m_content);
    m_layout = TooltipLayout::compute(input);
    // A fresh turn of the stored arrow each time, so the stored one keeps pointing down.
    m_arrow = m_layout.arrowTurn == 0 ? storedArrow : rotateBy(storedArrow, float(m_layout.arrowTurn));

    // The layout's frame is in the content's coordinates, while setGeometry() expects the
    // parent's. They are the same when the content is the parent; otherwise the corner is mapped
    // through global coordinates.
    QRect frame = m_layout.frame;
    if (m_content && parentWidget() && parentWidget() != m_content)
        frame.moveTopLeft(parentWidget()->mapFromGlobal(m_content->mapToGlobal(frame.topLeft())));
    setGeometry(frame);
    // Brings the tooltip above siblings that were created or raised after it.
    raise();
    show();
    // When the tooltip is already visible and its geometry stays the same, the calls above cause
    // no repaint, so changed texts need this one.
    update();
}

void Tooltip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(m_layout.body), cornerRadius, cornerRadius);
    painter.fillPath(box, QColor(0, 0, 0, qRound(255 * bodyOpacity)));
    painter.drawImage(m_layout.arrowOrigin, m_arrow);

    const QFontMetricsF metrics(titleFont());
    const int textHeight = qCeil(metrics.height());
    painter.setFont(titleFont());
    // The subtitle differs from the title only in its fainter white; which of them stands first is
    // already settled in the two origins.
    if (m_subtitle) {
        QColor subtitleColor(Qt::white);
        subtitleColor.setAlphaF(float(subtitleOpacity));
        painter.setPen(subtitleColor);
        const QRect subtitleRect(m_layout.subtitleOrigin,
                                 QSize(qCeil(metrics.horizontalAdvance(*m_subtitle)), textHeight));
        painter.drawText(subtitleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *m_subtitle);
    }
    painter.setPen(Qt::white);
    const QRect titleRect(m_layout.titleOrigin, QSize(qCeil(metrics.horizontalAdvance(m_title)), textHeight));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
