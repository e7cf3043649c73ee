#pragma once

#include "platform/foundation/Assert.h"

#include <QColor>
#include <QList>
#include <QWidget>

// Widget helpers. "Subviews" are a widget's direct child widgets.

// Deletes every direct child widget (a parent owns its children, so removing one ends it). Works on a copy
// of the child list taken first, and takes the children out at once, so the parent is empty on return.
void removeAllSubviews_DL(QWidget* view);
void hideAllSubviews_dl(QWidget* view);
// The view is the one its window gives the keyboard focus to.
bool isFirstResponder_dl(const QWidget* view);
// Asks the view's window to give it the focus; answers whether it has it now.
bool makeFirstResponder_dl(QWidget* view);
// The view fills its background with the colour.
void setBackgroundColor_dl(QWidget* view, const QColor& color);

// The one direct child widget of type T (or a subclass); none or more than one is an assertion failure.
template <typename T> T* viewWithClass_dl(const QWidget* view) {
    const QList<T*> found = view->findChildren<T*>(Qt::FindDirectChildrenOnly);
    DL_ASSERT(found.size() <= 1, "more than one view found");
    DL_ASSERT(found.size() == 1, "no view found");
    return found.first();
}
