/*
 * Helpers that act on a widget's direct children, its keyboard focus and its background, all
 * through plain QWidget calls and without state of their own.
 */
#include "platform/ui/ViewExtensions.h"

#include <QPalette>

namespace {
QList<QWidget*> subviews(const QWidget* view) {
    return view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}
} // namespace

void removeAllSubviews_DL(QWidget* view) {
    const QList<QWidget*> children = subviews(view);
    for (QWidget* child : children) {
        child->hide();
        child->setParent(nullptr);
        // Later, not now: the child may be the one whose event is being handled.
        child->deleteLater();
    }
}

void hideAllSubviews_dl(QWidget* view) {
    for (QWidget* child : subviews(view))
        child->hide();
}

bool isFirstResponder_dl(const QWidget* view) {
    // A window remembers its focus widget while it is inactive, so this can be true although no
    // keys arrive.
    return view->window()->focusWidget() == view;
}

bool makeFirstResponder_dl(QWidget* view) {
    view->setFocus(Qt::OtherFocusReason);
    return isFirstResponder_dl(view);
}

void setBackgroundColor_dl(QWidget* view, const QColor& color) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    // Without this a child widget would not paint the palette's Window colour.
    view->setAutoFillBackground(true);
}
