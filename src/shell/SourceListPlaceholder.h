#pragma once

#include "shell/SidebarItem.h"

#include "platform/foundation/NotificationCenter.h"

#include <QListWidget>

class ObjectContext;

// The sidebar's place until the real source list comes: one flat list of All Accounts, the accounts in
// sidebar order, Scheduled, the budgets, Trends and Breakdown. It reloads on "RefreshAllViews", keeping
// the selected row, and announces every change of the selection.
class SourceListPlaceholder : public QListWidget {
    Q_OBJECT
public:
    explicit SourceListPlaceholder(QWidget* parent = nullptr);
    ~SourceListPlaceholder() override;

    // Starts listing the records of the context (the main context) and observing refreshes.
    void setContext(ObjectContext* context);
    void reloadData();

    SidebarItem selectedSourceListItem() const;
    // Selects the row of the item; false when there is none.
    bool selectItem(const SidebarItem& item);

signals:
    void selectionChangedTo(const SidebarItem& item);

private:
    void addRow(const QString& title, const SidebarItem& item);

    ObjectContext* context_ = nullptr;
    NotificationCenter::Token refreshObserver_ = 0;
    bool reloading_ = false;
};
