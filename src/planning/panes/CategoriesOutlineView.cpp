#include "planning/panes/CategoriesOutlineView.h"

#include <QKeyEvent>

CategoriesOutlineView::CategoriesOutlineView(QWidget* parent) : QTreeView(parent) {}

void CategoriesOutlineView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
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
