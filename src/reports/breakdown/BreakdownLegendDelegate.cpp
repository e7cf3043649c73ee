/*
 * Paints a legend row entirely by hand, without the base class's painting, from the roles that
 * BreakdownLegendModel supplies. The highlight comes first because the separator, swatch and texts
 * are drawn over it. The amount is measured before the name is laid out, so a long name gives way
 * and the amount stays whole.
 */
#include "reports/breakdown/BreakdownLegendDelegate.h"

#include "reports/breakdown/BreakdownLegendModel.h"
#include "widgets/TrendsDefines.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>

void BreakdownLegendDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // The changes to pen, font and render hint are undone at the end, so they do not leak into
    // whatever the view paints next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(row), 3, 3);
        painter->fillPath(highlight, TrendsDefines::colorWithName(QStringLiteral("ColorBudgetHighlight"))
                                         .value_or(option.palette.color(QPalette::Highlight)));
    }
    // The separator goes under rows other than the last, the selected one and the one above it.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int rows = index.model()->rowCount();
    // With nothing selected this stays -1, so the tests against selectedRow and selectedRow - 1
    // match no row and only the last row goes without a line. With row 3 selected, rows 2 and 3
    // lose theirs.
    int selectedRow = -1;
    if (view && view->selectionModel() && view->selectionModel()->hasSelection())
        selectedRow = view->selectionModel()->selectedRows().value(0).row();
    if (index.row() != rows - 1 && index.row() != selectedRow && index.row() != selectedRow - 1)
        painter->fillRect(
            QRect(row.left() + 20, row.bottom(), row.width() - 20, 1),
            TrendsDefines::colorWithName(QStringLiteral("ColorGridLine")).value_or(Qt::lightGray));

    const QRectF swatch(row.left() + 4, row.center().y() - 5, 10, 10);
    QPainterPath dot;
    dot.addRoundedRect(swatch, 3, 3);
    painter->fillPath(dot, index.data(BreakdownLegendModel::SwatchColorRole).value<QColor>());

    QFont font = option.font;
    font.setPixelSize(13);
    if (index.data(BreakdownLegendModel::IsGroupRole).toBool())
        font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    const QString amount = index.data(BreakdownLegendModel::AmountTextRole).toString();
    const int amountWidth = painter->fontMetrics().horizontalAdvance(amount) + 8;
    const QRect amountRect(row.right() - amountWidth, row.top(), amountWidth, row.height());
    // The name starts at 22, clear of the swatch that ends at 14, and stops before the amount. In
    // a row 200 wide with an amount text of 52, amountWidth is 60 and the name gets 200 - 22 - 60
    // - 8 = 110.
    const QRect nameRect(row.left() + 22, row.top(), row.width() - 22 - amountWidth - 8, row.height());
    painter->setPen(option.palette.color(QPalette::Text));
    const QString name =
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, nameRect.width());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    painter->setPen(index.data(BreakdownLegendModel::AmountColorRole).value<QColor>());
    painter->drawText(amountRect.adjusted(0, 0, -4, 0),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);
    painter->restore();
}

QSize BreakdownLegendDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}
