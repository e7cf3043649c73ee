#pragma once

#include "shell/sidebar/SidebarCellLayout.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Paints the sidebar's rows from the sidebar model's roles: group headers (with the inactive-accounts
// toggle on "Accounts" while the pointer is over it), account rows with their balance, rows with a count
// badge (Scheduled, budgets), the reports and the review row with its close button. Icons are the
// application's own images tinted with the palette, so rows read in light and dark. Clicks on the toggle
// and on the review row come out as signals.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SidebarDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QString iconNameFor(SidebarNode::Kind kind, const QString& accountType);
    SidebarCellLayout layoutFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The width in which the row shows its title and balance or badge whole.
    int widthToShow(const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void toggleInactiveAccountsClicked();
    void reviewLinkClicked();
    void dismissReviewClicked();

private:
    QPixmap tinted(const QString& name, const QColor& color, qreal devicePixelRatio) const;
    static QFont badgeFont(const QFont& base);
    static QFont headerFont(const QFont& base);

    mutable QHash<QString, QPixmap> icons_;
};
