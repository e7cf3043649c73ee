/*
 * Draws the rows of a series list and turns clicks and keys into changes of the check state.
 * Painting, measuring and event handling read the row's data from the model index each time, so
 * the delegate keeps no state between calls. The offsets used in paint are added up again in
 * sizeHint, and the two must change together or titles are cut short. A toggle only asks the model
 * for the new state; paint shows whatever the model then reports.
 */
#include "reports/trends/ColorCheckboxCell.h"

#include "reports/trends/TrendsSeriesModel.h"
#include "widgets/NamedImages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QSize boxSize() {
    const QSize natural = NamedImages::naturalSize(ColorCheckboxCell::kBoxImage);
    // Without a natural image size the row would have no room for its box, so 14 by 14 is used.
    return natural.isEmpty() ? QSize(14, 14) : natural;
}

bool isHeader(const QModelIndex& index) {
    return index.data(TrendsSeriesModel::IsHeaderRole).toBool();
}
} // namespace

QRect ColorCheckboxCell::boxRect(const QRect& rowRect) {
    const QSize size = boxSize();
    // A box 14 high in a row 24 high starts 5 below the row's top.
    return QRect(rowRect.left() + kBoxLeft, rowRect.top() + (rowRect.height() - size.height()) / 2,
                 size.width(), size.height());
}

void ColorCheckboxCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    if (isHeader(index)) {
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        // The header's text sits at the bottom, 4 above the row's edge, close to the rows it
        // heads.
        const QRect text = option.rect.adjusted(kBoxLeft, 0, -kBoxLeft, -4);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    // The tint needs focus as well as selection, so a selected row is not tinted while the list
    // lacks the keyboard focus.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, palette.color(QPalette::Highlight).lighter(170));

    const QRect box = boxRect(option.rect);
    const QVariant color = index.data(TrendsSeriesModel::ColorRole);
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // A ticked row without a valid colour has nothing to fill the box with and is drawn as an
    // empty box.
    if (ticked && color.isValid()) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(box), 3, 3);
        painter->fillPath(rounded, color.value<QColor>());
        painter->setPen(QPen(QColor(0, 0, 0, 26), 0.5));
        // The outline is moved in by half its pen width, so the stroke stays within the filled
        // box.
        painter->drawRoundedRect(QRectF(box).adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
        const QSize tick = NamedImages::naturalSize(kTickImage);
        const QImage image = NamedImages::image(kTickImage, tick, painter->device()->devicePixelRatioF());
        painter->drawImage(QPoint(box.left() + (box.width() - tick.width()) / 2,
                                  box.top() + (box.height() - tick.height()) / 2),
                           image);
    } else {
        NamedImages::templateIcon(kBoxImage).paint(painter, box);
    }

    painter->setPen(palette.color(QPalette::Text));
    // QRect::right() is the last pixel inside, hence the + 1. In a row from 0 to 199 with a box 14
    // wide, the box ends at 23, the title starts at 32 and has 199 - 23 - 8 = 168 pixels.
    const QRect text(box.right() + 1 + kTitleGap, option.rect.top(),
                     option.rect.right() - box.right() - kTitleGap, option.rect.height());
    const QString title =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}

QSize ColorCheckboxCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    // The second kBoxLeft is the right margin: a title 60 wide beside a box 14 wide needs 10 + 14
    // + 8 + 60 + 10 = 102.
    const int width = kBoxLeft + boxSize().width() + kTitleGap + textWidth + kBoxLeft;
    if (isHeader(index))
        return QSize(width, kHeaderHeight);
    return QSize(width, std::max(kRowHeight, option.fontMetrics.height() + 8));
}

bool ColorCheckboxCell::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The release toggles, not the press, and the whole row counts as the target.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true; // the press and release already ticked it
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    if (!toggle)
        return false;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    // The result of setData is not looked at: the event counts as handled even when the model
    // refuses the change.
    return true;
}
