/*
 * Draws a cell in two layers: the style paints the empty background with its selection, then the
 * index's icon goes on top in the centre. The icon is fetched at the device's pixel ratio and
 * tinted only on selected rows.
 */
#include "planning/FlagCell.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

FlagCell::FlagCell(QObject* parent) : QStyledItemDelegate(parent) {}

QPixmap FlagCell::tinted(const QPixmap& image, const QColor& color) {
    // Painting on the copy detaches it from the shared pixel data, so the image passed in keeps
    // its colours.
    QPixmap copy = image;
    QPainter painter(&copy);
    // SourceAtop keeps the alpha of the image, so transparent pixels stay transparent and only the
    // shape takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRect(QPoint(0, 0), image.size()), color);
    return copy;
}

void FlagCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // With icon and text left in, the style could lay them out itself beside the centred image.
    background.icon = QIcon();
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull())
        return;
    // At a ratio of 2 the icon is asked for at 32 pixels a side and still drawn 16 units wide,
    // which keeps it sharp.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = icon.pixmap(QSize(kImageSide, kImageSide), ratio);
    if (option.state & QStyle::State_Selected)
        image = tinted(image, Qt::white);
    QRect target(QPoint(0, 0), QSize(kImageSide, kImageSide));
    target.moveCenter(option.rect.center());
    painter->drawPixmap(target, image);
}

QSize FlagCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cell is at least 28 by 24, whatever the base class answers.
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(kImageSide + 12, kImageSide + 8));
}
