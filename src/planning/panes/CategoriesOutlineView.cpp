/*
 * Keeps key presses and editing steps within the selected row. Return starts an edit in column 0,
 * Delete and Backspace emit a signal and leave the deletion to the receiver, and other keys go to
 * the base tree. When an edit ends with a step to the next or previous item, the base class only
 * closes the editor, and a queued call then opens the neighbouring column.
 */
#include "planning/panes/CategoriesOutlineView.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

CategoriesOutlineView::CategoriesOutlineView(QWidget* parent) : QTreeView(parent) {}

void CategoriesOutlineView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Enter on the keypad carries KeypadModifier, so that modifier is let through as well as none.
    if (state() != EditingState && current.isValid() &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (edit(current.siblingAtColumn(0), EditKeyPressed, event))
                return;
            break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            emit deleteRequested();
            return;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}

void CategoriesOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTreeView::closeEditor(editor, hint);
        return;
    }
    // Rows are selected whole, so the view's own step would leave the row: the step stays in it.
    const QModelIndex edited = editor ? indexAt(editor->geometry().center()) : QModelIndex();
    const int step = hint == QAbstractItemDelegate::EditNextItem ? 1 : -1;
    // From column 0 a step of 1 gives column 1, while -1 gives an invalid index and the editing
    // simply ends. The index is persistent because rows may move before the queued call runs.
    const QPersistentModelIndex next =
        edited.isValid() ? edited.siblingAtColumn(edited.column() + step) : QModelIndex();
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!next.isValid() || !(next.flags() & Qt::ItemIsEditable))
        return;
    // After what the ended edit set off (a refused name opens its own edit again first).
    QPointer<CategoriesOutlineView> self(this);
    QTimer::singleShot(0, this, [self, next] {
        if (!self || !next.isValid() || self->state() == EditingState)
            return;
        self->setCurrentIndex(next);
        self->edit(next);
    });
}
