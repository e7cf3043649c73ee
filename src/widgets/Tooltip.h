#pragma once

#include "widgets/TooltipLayout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

// A dark rounded label with a small arrow pointing at a spot of its holder (the content widget): a chart's
// point or a row. It keeps itself inside the visible part of the holder (see TooltipLayout). Its owner
// makes it with the holder as content and parent, shows it on hover and hides it when the pointer leaves
// what it describes. It takes no mouse events, so hovering stays with the holder.
class Tooltip : public QWidget {
    Q_OBJECT
public:
    // The parent defaults to the content widget. Without content the tooltip measures against an empty
    // rectangle and so always stands beside the point.
    explicit Tooltip(QWidget* content = nullptr, QWidget* parent = nullptr);

    // Shows the texts with the arrow's tip the offset away from the point (in the content's coordinates).
    void showTitle(const QString& title, const std::optional<QString>& subtitle, const QPointF& point,
                   qreal offset);
    // With a subtitle: whether the title comes first on the text row (later shows).
    void setTitleLeft(bool titleLeft);
    bool titleLeft() const { return m_titleLeft; }

    QWidget* content() const { return m_content; }
    QString title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_subtitle; }
    // The placement of the last show.
    const TooltipLayout& currentLayout() const { return m_layout; }

    // The part of the widget's rectangle that its ancestors do not clip away, in its own coordinates.
    static QRect visibleRectOf(const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QImage arrowImage();

    QPointer<QWidget> m_content;
    QString m_title;
    std::optional<QString> m_subtitle;
    bool m_titleLeft = false;
    TooltipLayout m_layout;
    QImage m_storedArrow; // pointing down, never turned
    QImage m_arrow;       // the arrow as placed for the current show
};
