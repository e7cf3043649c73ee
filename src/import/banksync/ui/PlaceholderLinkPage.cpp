/*
 * Shows a fixed message in place of a web page; addresses given to load() are merely remembered.
 */
#include "import/banksync/ui/PlaceholderLinkPage.h"

#include <QLabel>

// The label is a child of the parent widget, not of this page.
PlaceholderLinkPage::PlaceholderLinkPage(QWidget* parent) : LinkPage(parent), label_(new QLabel(parent)) {
    label_->setObjectName(QStringLiteral("linkPagePlaceholder"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setMargin(24);
    label_->setText(
        QStringLiteral("Your bank's sign-in page cannot be shown: this copy of Tovalinder was built "
                       "without its web view."));
}

QWidget* PlaceholderLinkPage::view() {
    return label_;
}
