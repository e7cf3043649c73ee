/*
 * Draws and edits the outline's cells on top of the standard delegate. Opening an editor first
 * asks editingBegins, then fills the field from either the pending text or the model, and closing
 * it reports through editingEnded. Both callbacks are optional. The emoji scale is used for
 * painting and for the row height, which keeps the two in step.
 */
#include "planning/panes/CategoriesOutlineDelegate.h"

#include "planning/panes/CategoriesOutlineModel.h"

#include <QLineEdit>

namespace {
// A 12-point view font gives a 15-point emoji.
constexpr qreal kEmojiScale = 1.25;
}

CategoriesOutlineDelegate::CategoriesOutlineDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* CategoriesOutlineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    // Returning no editor keeps the cell closed; without a callback each edit is let through.
    if (editingBegins && !editingBegins(index))
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CategoriesOutlineDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    QStyledItemDelegate::destroyEditor(editor, index);
    if (editingEnded)
        editingEnded(index);
}

void CategoriesOutlineDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (field && !nextText_.isNull()) {
        // The exchange clears the pending text, so it serves one edit only. An empty but non-null
        // text still counts and opens an empty field.
        field->setText(std::exchange(nextText_, QString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CategoriesOutlineDelegate::initStyleOption(QStyleOptionViewItem* option,
                                                const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == CategoriesOutlineModel::EmojiColumn) {
        option->font.setPointSizeF(option->font.pointSizeF() * kEmojiScale);
        // The metrics were taken from the unscaled font and must follow the change.
        option->fontMetrics = QFontMetrics(option->font);
        option->displayAlignment = Qt::AlignCenter;
    } else if (index.data(CategoriesOutlineModel::IsGroupRole).toBool()) {
        option->font.setBold(true);
        option->fontMetrics = QFontMetrics(option->font);
    }
}

QSize CategoriesOutlineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The emoji's larger font sets the height of every row, so that all rows are alike.
    QFont emoji = option.font;
    emoji.setPointSizeF(emoji.pointSizeF() * kEmojiScale);
    // An emoji font 20 pixels high makes the row at least 28.
    size.setHeight(qMax(size.height(), QFontMetrics(emoji).height() + 8));
    return size;
}
