/*
 * Keeps a row at its usual height unless a push button plus 2 pixels is taller.
 */
#include "import/banksync/ui/LinkedBanksDelegate.h"

#include <QApplication>
#include <QPushButton>

QSize LinkedBanksDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Measured once, on the first call, and reused for later rows.
    static const int buttonHeight = QPushButton(QStringLiteral("Fix Connection...")).sizeHint().height();
    size.setHeight(qMax(size.height(), buttonHeight + 2));
    return size;
}
