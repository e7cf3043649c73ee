#include "import/ui/CurrentPageStack.h"

#include <algorithm>

CurrentPageStack::CurrentPageStack(QWidget* parent) : QStackedWidget(parent) {
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

QSize CurrentPageStack::sizeHint() const {
    const QWidget* page = currentWidget();
    if (!page)
        return {};
    QSize hint = page->sizeHint();
    // A page of wrapping text is given a width at which a sentence reads on a line or two.
    if (page->hasHeightForWidth()) {
        hint.setWidth(std::max(hint.width(), kReadableWidth));
        hint.setHeight(std::max(page->heightForWidth(hint.width()), page->minimumSizeHint().height()));
    }
    return hint;
}

QSize CurrentPageStack::minimumSizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->minimumSizeHint() : QSize();
}
