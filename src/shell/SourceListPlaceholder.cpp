/*
 * Each row carries its SidebarItem under Qt::UserRole, and the selection, the lookup and the
 * change signal read the item back from there rather than from the row's position. Setting a
 * context registers for the refresh notification and rebuilds the rows; a rebuild finds the former
 * selection again by comparing items. While the rows are being replaced, reloading_ mutes the
 * signal, so listeners do not hear of the passing changes.
 */
#include "shell/SourceListPlaceholder.h"

#include "model/Account.h"
#include "model/Budget.h"
#include "platform/data/ObjectContext.h"
#include "store/CoreDataController.h"

SourceListPlaceholder::SourceListPlaceholder(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("sourceList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setSpacing(1);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (!reloading_ && current)
            emit selectionChangedTo(current->data(Qt::UserRole).value<SidebarItem>());
    });
}

SourceListPlaceholder::~SourceListPlaceholder() {
    // The observer's lambda holds this object, so it must be gone before the object is; a token of
    // 0 means setContext never registered one.
    if (refreshObserver_)
        NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

void SourceListPlaceholder::setContext(ObjectContext* context) {
    context_ = context;
    // A second call swaps the context but keeps the one registration, since the lambda reads
    // context_ only when it runs.
    if (!refreshObserver_)
        refreshObserver_ = NotificationCenter::defaultCenter().addObserver(
            CoreDataController::kRefreshAllViewsNotification, [this](const auto&) { reloadData(); });
    reloadData();
}

void SourceListPlaceholder::addRow(const QString& title, const SidebarItem& item) {
    auto* row = new QListWidgetItem(title, this);
    // Multiplying first matters in whole numbers: a font height of 20 gives 20 * 8 / 5 = 32,
    // whereas 8 / 5 alone would be 1.
    row->setSizeHint(QSize(0, fontMetrics().height() * 8 / 5));
    row->setData(Qt::UserRole, QVariant::fromValue(item));
}

void SourceListPlaceholder::reloadData() {
    // Taken as a copy before clear(), which deletes the items it is read from.
    const SidebarItem selected = selectedSourceListItem();
    reloading_ = true;
    clear();
    if (context_) {
        addRow(QStringLiteral("All Accounts"), {SidebarItem::Kind::AllAccounts, {}});
        for (Account* account : Account::sortedAccountsInContext(*context_))
            addRow(account->name(), {SidebarItem::Kind::Account, account->objectID()});
        addRow(QStringLiteral("Scheduled"), {SidebarItem::Kind::Scheduled, {}});
        for (Budget* budget : Budget::allInContext(*context_))
            addRow(budget->name(), {SidebarItem::Kind::Budget, budget->objectID()});
        addRow(QStringLiteral("Trends"), {SidebarItem::Kind::Trends, {}});
        addRow(QStringLiteral("Breakdown"), {SidebarItem::Kind::Breakdown, {}});
    }
    bool kept = false;
    for (int index = 0; index < count() && !kept; ++index)
        if (item(index)->data(Qt::UserRole).value<SidebarItem>() == selected) {
            setCurrentRow(index);
            kept = true;
        }
    // Lowered before the fallback below, so that the move to the first row is announced while a
    // kept row stays silent.
    reloading_ = false;
    // The row shown is gone (a deleted account): the list falls back to All Accounts.
    if (!kept && selected.kind != SidebarItem::Kind::None && count() > 0)
        setCurrentRow(0);
}

SidebarItem SourceListPlaceholder::selectedSourceListItem() const {
    const QListWidgetItem* current = currentItem();
    return current ? current->data(Qt::UserRole).value<SidebarItem>() : SidebarItem();
}

// Asking for the row that is already current still returns true, but sends no signal because the
// current item does not change.
bool SourceListPlaceholder::selectItem(const SidebarItem& wanted) {
    for (int index = 0; index < count(); ++index)
        if (item(index)->data(Qt::UserRole).value<SidebarItem>() == wanted) {
            setCurrentRow(index);
            return true;
        }
    return false;
}
