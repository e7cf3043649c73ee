#pragma once

#include <QStyledItemDelegate>

// The rows of the Direct Connect outline: tall enough for the fix-connection button a bank row may hold,
// so that every row has the same height.
class LinkedBanksDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
