/*
 * Draws a table cell as one or two lines of text, centred vertically as a block, in colours that
 * depend on selection and on the model's red role. paint() lets the style draw the background and
 * then places the text itself. The second line comes from SecondaryTextRole, which the model fills
 * by column, so the same delegate suits due date and title cells. Row height is decided by the
 * model and passed on by sizeHint().
 */
#include "planning/scheduled/ScheduledTitleCell.h"

#include "model/helpers/StringExtensions.h"
#include "planning/scheduled/ScheduledTableModel.h"

#include <QApplication>
#include <QPainter>

ScheduledTitleCell::ScheduledTitleCell(QObject* parent) : QStyledItemDelegate(parent) {}

QColor ScheduledTitleCell::secondaryCellTextColor() {
    QColor color(0x9B, 0x9B, 0x9B);
    color.setAlphaF(0.85f);
    return color;
}

// Half-transparent white lets the selection colour through, so the second line looks weaker than
// the white main line.
QColor ScheduledTitleCell::selectedSecondaryCellTextColor() {
    QColor color(Qt::white);
    color.setAlphaF(0.5f);
    return color;
}

// Draws just the item panel, such as selection and hover, on a copy of the option with text and
// icon removed. Without a widget the application's style is used.
void ScheduledTitleCell::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) {
    QStyleOptionViewItem background = option;
    background.index = index;
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
}

void ScheduledTitleCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The background has to come first, or it would cover the text.
    paintBackground(painter, option, index);
    const bool selected = option.state & QStyle::State_Selected;
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString secondary = index.data(ScheduledTableModel::SecondaryTextRole).toString();
    const bool twoLines = isPresent_dl(secondary);
    const QRect area = option.rect.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);

    QFont mainFont = option.font;
    QFont secondFont = option.font;
    // pointSizeF() is -1 for a font sized in pixels, so 9 points is used then; a 10 point font
    // gives 9 as well, a 20 point one 18.
    secondFont.setPointSizeF(option.font.pointSizeF() > 0 ? option.font.pointSizeF() * 0.9 : 9);
    const QFontMetrics mainMetrics(mainFont);
    const QFontMetrics secondMetrics(secondFont);
    const int height = mainMetrics.height() + (twoLines ? kLineGap + secondMetrics.height() : 0);
    // Centres the whole block: with lines of 16 and 14 and a gap of 2, a 52 high row leaves 20, so
    // the text starts 10 below the top.
    const int top = area.top() + (area.height() - height) / 2;

    QColor mainColor = option.palette.color(QPalette::Text);
    // Selection is tested before red, so a red date turns white on the selection colour.
    if (selected)
        mainColor = Qt::white;
    else if (index.data(ScheduledTableModel::IsRedRole).toBool())
        mainColor = QColor(0xE5, 0x2E, 0x2E);
    // The view uses this painter for other cells too; without save and restore, the font and pen
    // set here would carry over.
    painter->save();
    painter->setFont(mainFont);
    painter->setPen(mainColor);
    const QRect mainRect(area.left(), top, area.width(), mainMetrics.height());
    painter->drawText(mainRect, Qt::AlignLeft | Qt::AlignVCenter,
                      mainMetrics.elidedText(title, Qt::ElideRight, area.width()));
    if (twoLines) {
        painter->setFont(secondFont);
        painter->setPen(selected ? selectedSecondaryCellTextColor() : secondaryCellTextColor());
        // Notes can hold line breaks; the cell shows their first line.
        const QString firstLine = secondary.section(QLatin1Char('\n'), 0, 0);
        // QRect::bottom() is the last row inside the rectangle: top 10 and height 16 give 25, so
        // adding 1 reaches the first free row before the gap.
        const QRect secondRect(area.left(), mainRect.bottom() + 1 + kLineGap, area.width(),
                               secondMetrics.height());
        painter->drawText(secondRect, Qt::AlignLeft | Qt::AlignVCenter,
                          secondMetrics.elidedText(firstLine, Qt::ElideRight, area.width()));
    }
    painter->restore();
}

// The width covers the main line alone, so a longer second line is elided. The height is the
// model's, keeping rows at the heights chosen there.
QSize ScheduledTitleCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFontMetrics metrics(option.font);
    const int width =
        metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kHorizontalPadding;
    return QSize(width, index.data(Qt::SizeHintRole).toSize().height());
}
