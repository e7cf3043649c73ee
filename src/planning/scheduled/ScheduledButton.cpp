/*
 * Draws a pill-shaped button in a table cell and turns mouse events into its click. buttonRect()
 * gives the shape for painting, for the size hint and for both hit tests, so they agree on where
 * the button is. A press reaches editorEvent(), which stores the index in pressed_ and filters the
 * view's viewport. The release comes to eventFilter(), which clears pressed_ and emits clicked()
 * if the pointer is inside the button.
 */
#include "planning/scheduled/ScheduledButton.h"

#include "planning/scheduled/ScheduledTableModel.h"
#include "planning/scheduled/ScheduledTitleCell.h"
#include "widgets/TrendsDefines.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

ScheduledButton::ScheduledButton(QObject* parent) : QStyledItemDelegate(parent) {}

QFont ScheduledButton::buttonFont() {
    QFont font;
    font.setPointSize(kFontPointSize);
    font.setBold(true);
    return font;
}

// The title's width plus 24, at least kMinimumWidth, but no wider than the cell less 8: a title of
// 40 gives 64 and so 72, and a cell 70 wide shrinks that to 62. A cell narrower than 8 gives width
// 0, not a negative one.
QRect ScheduledButton::buttonRect(const QRect& cell, const QString& title) {
    const int width = std::max(kMinimumWidth, QFontMetrics(buttonFont()).horizontalAdvance(title) + 24);
    QRect button(0, 0, std::min(width, std::max(0, cell.width() - 8)), kHeight);
    button.moveCenter(cell.center());
    return button;
}

QColor ScheduledButton::backgroundForKind(int kind) {
    switch (ScheduledTableModel::Kind(kind)) {
    case ScheduledTableModel::Kind::Deposit:
        return TrendsDefines::amountGreen();
    case ScheduledTableModel::Kind::Transfer:
        return TrendsDefines::gray();
    case ScheduledTableModel::Kind::Payment:
        break;
    }
    return QColor(0x2F, 0x7D, 0xD8);
}

void ScheduledButton::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    ScheduledTitleCell::paintBackground(painter, option, index);
    const QString title = index.data().toString();
    if (title.isEmpty())
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const bool pushed = pressed_.isValid() && pressed_ == index;
    // Half a pixel in on each side keeps the one-pixel outline inside the button's rectangle and
    // on whole pixels.
    const QRectF button = QRectF(buttonRect(option.rect, title)).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = backgroundForKind(index.data(ScheduledTableModel::KindRole).toInt());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (pushed) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill.darker(130));
    } else if (selected) {
        QColor veil(Qt::white);
        veil.setAlphaF(0.18f);
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(veil);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
    }
    painter->drawRoundedRect(button, button.height() / 2, button.height() / 2);
    painter->setFont(buttonFont());
    painter->setPen(Qt::white);
    painter->drawText(button.translated(0, -0.5), Qt::AlignCenter, title);
    painter->restore();
}

QSize ScheduledButton::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Measured in a cell 1000 wide, so that the cell does not narrow an ordinary title. The 16
    // added exceed the 8 that buttonRect() holds back, so a column of this width shows the whole
    // button.
    return QSize(buttonRect(QRect(0, 0, 1000, 100), index.data().toString()).width() + 16,
                 QStyledItemDelegate::sizeHint(option, index).height());
}

bool ScheduledButton::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    const QString title = index.data().toString();
    // The second press of a quick pair arrives as a double click, so that type has to press the
    // button too.
    if (title.isEmpty() ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    if (mouse->button() != Qt::LeftButton || !view ||
        !buttonRect(option.rect, title).contains(mouse->position().toPoint()))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    pressed_ = index;
    // The filter is moved only when the delegate serves another view; the QPointer is null if the
    // old view is already destroyed.
    if (view_ != view) {
        if (view_)
            view_->viewport()->removeEventFilter(this);
        view_ = view;
        view->viewport()->installEventFilter(this);
    }
    view->viewport()->update(option.rect);
    return true; // the press belongs to the button, not to the row's selection
}

bool ScheduledButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease || !pressed_.isValid() || !view_ ||
        watched != view_->viewport())
        return QStyledItemDelegate::eventFilter(watched, event);
    // pressed_ is cleared before the repaint and the signal, so the cell is drawn released and a
    // slot that runs for long finds no press pending. The cell's rectangle is asked for again
    // because the view may have scrolled since the press.
    const QModelIndex index = pressed_;
    pressed_ = QPersistentModelIndex();
    const QRect cell = view_->visualRect(index);
    view_->viewport()->update(cell);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (buttonRect(cell, index.data().toString()).contains(mouse->position().toPoint()))
        emit clicked(index);
    return true;
}
