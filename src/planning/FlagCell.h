#pragma once

#include <QStyledItemDelegate>

// A table cell of one status image (the index's decoration), centred in the cell; on a selected row the
// image is drawn tinted white, so that it reads on the selection colour. The scheduled table and the
// budget outline show their flags with it.
class FlagCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kImageSide = 16;

    explicit FlagCell(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The image painted over with the colour where it is opaque.
    static QPixmap tinted(const QPixmap& image, const QColor& color);
};
