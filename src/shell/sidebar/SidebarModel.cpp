#include "shell/sidebar/SidebarModel.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/WebAddresses.h"
#include "shell/sidebar/BudgetBadgeCounter.h"

#include <QFileInfo>
#include <QMimeData>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

namespace {
using Kind = SidebarNode::Kind;

// A child's internal identifier names its group by kind (stable while groups come and go); 0 marks a
// top-level row.
quintptr groupTag(Kind groupKind) {
    return quintptr(groupKind) + 1;
}

int find(const QList<SidebarNode>& nodes, const SidebarNode& wanted, int from = 0) {
    for (int i = from; i < nodes.size(); ++i)
        if (nodes[i].sameItem(wanted))
            return i;
    return -1;
}

std::optional<qint64> storeSummedInBackgroundForTesting;

bool summedInBackground(const ObjectContext& context) {
    return QFileInfo(context.store().path()).size() >=
           storeSummedInBackgroundForTesting.value_or(SidebarModel::kStoreSummedInBackground);
}

} // namespace

// The sums begun by sumAhead, until a model takes them; a save on the store meanwhile makes them stale.
struct SidebarModel::SumsAhead {
    std::weak_ptr<PersistentStore> store; // not kept open by sums no model took
    std::future<QHash<ObjectID, AccountSums::Figures>> sums;
    std::shared_future<QHash<ObjectID, qint64>> counts; // the budgets' badges, read beside the sums
    std::shared_ptr<std::atomic<bool>> savedSince;
    quint64 saveListener = 0;

    // Whether they are the sums of this context's store as it stands; the save listener goes either way.
    bool standFor(const ObjectContext& context) {
        const std::shared_ptr<PersistentStore> summed = store.lock();
        if (!summed)
            return false;
        summed->removeSaveListener(saveListener);
        return summed.get() == &context.store() && sums.valid() && !*savedSince && !context.hasChanges();
    }
    // Whether they are being summed for this context's store; whether they still stand is known later.
    bool summing(const ObjectContext& context) const {
        const std::shared_ptr<PersistentStore> summed = store.lock();
        return summed.get() == &context.store() && sums.valid();
    }
};

SidebarModel::SumsAhead& SidebarModel::sumsBegun() {
    static SumsAhead ahead;
    return ahead;
}

namespace {

// The data the model hands out for an account drag; it is recognised by identity.
class AccountDragData : public QMimeData {
public:
    AccountDragData() { setData(SidebarModel::kAccountDragType, QByteArray()); }
};
} // namespace

SidebarModel::SidebarModel(ObjectContext& context, QObject* parent)
    : QAbstractItemModel(parent), context_(context), counter_(std::make_unique<BudgetBadgeCounter>()) {
    connect(counter_.get(), &BudgetBadgeCounter::countsChanged, this, &SidebarModel::applyBudgetBadgeCounts);
    connect(counter_.get(), &BudgetBadgeCounter::accountSumsArrived, this, &SidebarModel::applyAccountSums);
    if (!summedInBackground(context_)) {
        auto ahead = std::make_unique<SumsAhead>(std::exchange(sumsBegun(), {}));
        if (!ahead->summing(context_)) {
            ahead->standFor(context_); // its listener goes
            reload();
            return;
        }
        sumsAhead_ = std::move(ahead);
        balancesKnown_ = false;
        rebuild();
        QMetaObject::invokeMethod(this, &SidebarModel::takeSumsAhead, Qt::QueuedConnection);
        return;
    }
    // The rows show at once, their balances once summed off the main thread.
    balancesKnown_ = false;
    rebuild();
    reloadInBackground();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::sumAhead(ObjectContext& context) {
    if (summedInBackground(context) || context.hasChanges())
        return;
    std::shared_ptr<PersistentStore> store = context.store().shared_from_this();
    SumsAhead ahead;
    ahead.store = store;
    ahead.savedSince = std::make_shared<std::atomic<bool>>(false);
    ahead.saveListener =
        store->addSaveListener([saved = ahead.savedSince](const SaveNotification&) { *saved = true; });
    ahead.counts = std::async(std::launch::async, [store]() mutable {
                       const std::shared_ptr<PersistentStore> counted = std::exchange(store, nullptr);
                       return BudgetBadgeCounter::countAll(*counted);
                   }).share();
    ahead.sums = std::async(std::launch::async, [store = std::move(store)]() mutable {
        const std::shared_ptr<PersistentStore> summed = std::exchange(store, nullptr);
        return BudgetBadgeCounter::sumAll(*summed);
    });
    SumsAhead earlier = std::exchange(sumsBegun(), std::move(ahead));
    earlier.standFor(context); // its listener goes
}

void SidebarModel::setStoreSummedInBackgroundForTesting(std::optional<qint64> bytes) {
    storeSummedInBackgroundForTesting = bytes;
}

bool SidebarModel::shouldShowReviewLink() {
    return UserDefaults::standard().boolForKey(kShouldShowReviewLinkKey) &&
           !WebAddresses::reviewPage().isEmpty();
}

void SidebarModel::takeSumsAhead() {
    const std::unique_ptr<SumsAhead> ahead = std::move(sumsAhead_);
    if (!ahead)
        return;
    if (!ahead->standFor(context_)) {
        reload();
        // The counts read beside those sums are as stale.
        counter_->start(context_.store().shared_from_this());
        return;
    }
    sums_.replaceAll(ahead->sums.get(), context_, ChangeSet());
    balancesKnown_ = true;
    // Counted by then, the badges show with the first rows; otherwise they follow as a count started here
    // would.
    if (ahead->counts.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        budgetBadges_ = ahead->counts.get();
        counter_->takeKnown();
    } else {
        counter_->adopt(ahead->counts);
    }
    rebuild();
}

void SidebarModel::reload() {
    if (sumsAhead_)
        std::exchange(sumsAhead_, nullptr)->standFor(context_); // its listener goes
    awaitedSums_ = 0;
    changedSinceSumsAsked_ = ChangeSet();
    sums_.recomputeAll(context_);
    balancesKnown_ = true;
    rebuild();
}

void SidebarModel::update(const ChangeSet& changes) {
    // The sums ahead were read from the saved rows: a save since makes them stale, and they are read again.
    takeSumsAhead();
    if (awaitedSums_ != 0)
        changedSinceSumsAsked_.unite(changes);
    if (!balancesKnown_) {
        // The sums on their way are brought up to date with this change when they arrive.
        if (awaitedSums_ == 0)
            reload();
        else
            rebuild();
        return;
    }
    sums_.update(context_, changes);
    rebuild();
}

void SidebarModel::reloadInBackground() {
    changedSinceSumsAsked_ = ChangeSet();
    const quint64 before = counter_->lastStarted();
    const quint64 generation = counter_->start(context_.store().shared_from_this(), true);
    awaitedSums_ = generation != before ? generation : 0; // a stopped counter starts nothing
}

void SidebarModel::applyAccountSums(quint64 generation, const QHash<ObjectID, AccountSums::Figures>& sums) {
    if (generation != awaitedSums_)
        return; // an older recompute, or one a synchronous reload made needless
    awaitedSums_ = 0;
    sums_.replaceAll(sums, context_, std::exchange(changedSinceSumsAsked_, ChangeSet()));
    balancesKnown_ = true;
    rebuild();
}

void SidebarModel::rebuild() {
    SidebarContent::Options options;
    options.showInactiveAccounts = showInactiveAccounts_;
    options.showReviewLink = shouldShowReviewLink();
    options.budgetBadges = budgetBadges_;
    options.balancesKnown = balancesKnown_;
    applyContent(SidebarContent::build(context_, options, sums_));
    emit scheduledBadgeChanged(content_.scheduledBadge());
    emit reloaded();
}

std::optional<Decimal> SidebarModel::overallBalance() const {
    if (!balancesKnown_)
        return std::nullopt;
    const SidebarContent::Group* accounts = content_.group(Kind::AccountsGroup);
    if (!accounts || accounts->children.isEmpty() || accounts->children.first().kind != Kind::AllAccounts)
        return std::nullopt;
    return accounts->children.first().balance;
}

std::optional<Decimal> SidebarModel::accountBalance(const ObjectID& account) const {
    if (!balancesKnown_)
        return std::nullopt;
    const Account* record = Account::findByID(account, context_);
    if (!record)
        return std::nullopt;
    return record->startBalance() + sums_.sumOf(account);
}

void SidebarModel::setShowsInactiveAccounts(bool show) {
    if (show == showInactiveAccounts_)
        return;
    showInactiveAccounts_ = show;
    rebuild();
    const QModelIndex header = indexOf(Kind::AccountsGroup);
    emit dataChanged(header, header, {ToggleTitleRole});
}

void SidebarModel::recomputeBudgetBadgeCounts() {
    // Counted beside the sums ahead: the counts come with them.
    if (sumsAhead_)
        return;
    // The balances on their way bring a count of the store as it is now while nothing has changed since
    // they were asked for; a second count beside it would read every budget's period again (on a large
    // store at launch, a third of a second).
    if (awaitedSums_ != 0 && changedSinceSumsAsked_.isEmpty())
        return;
    counter_->start(context_.store().shared_from_this());
}

void SidebarModel::applyBudgetBadgeCounts(const QHash<ObjectID, qint64>& counts) {
    budgetBadges_ = counts;
    // Only the budgets' badges change: their rows are told, and nothing else is built again (the counts
    // often arrive just as the window first shows).
    for (SidebarContent::Group& group : content_.groups) {
        if (group.header.kind != Kind::BudgetsGroup)
            continue;
        for (int row = 0; row < group.children.size(); ++row) {
            SidebarNode& node = group.children[row];
            const qint64 badge = std::max<qint64>(0, counts.value(node.objectID, 0));
            if (node.kind != Kind::Budget || node.badge == badge)
                continue;
            node.badge = badge;
            const QModelIndex changed = createIndex(row, 0, groupTag(group.header.kind));
            emit dataChanged(changed, changed, {BadgeRole});
        }
    }
}

// ---- Keeping the rows in step with the content

void SidebarModel::applyContent(SidebarContent wanted) {
    auto wantedHas = [&wanted](Kind kind) { return wanted.group(kind) != nullptr; };
    for (int row = content_.groups.size() - 1; row >= 0; --row) {
        if (wantedHas(content_.groups[row].header.kind))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        content_.groups.removeAt(row);
        endRemoveRows();
    }
    // The groups keep one fixed order, so the ones left stand in the wanted order already.
    for (int row = 0; row < wanted.groups.size(); ++row) {
        SidebarContent::Group& group = wanted.groups[row];
        if (row < content_.groups.size() && content_.groups[row].header.kind == group.header.kind) {
            applyChildren(row, std::move(group.children));
            continue;
        }
        beginInsertRows(QModelIndex(), row, row);
        content_.groups.insert(row, std::move(group));
        endInsertRows();
    }
}

void SidebarModel::applyChildren(int groupRow, QList<SidebarNode> wanted) {
    const QModelIndex parent = index(groupRow, 0);
    QList<SidebarNode>& current = content_.groups[groupRow].children;
    // Rows that went, in runs from the end.
    for (int last = current.size() - 1; last >= 0;) {
        if (find(wanted, current[last]) >= 0) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && find(wanted, current[first - 1]) < 0)
            --first;
        beginRemoveRows(parent, first, last);
        current.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Rows that stay, moved into the wanted order.
    QList<SidebarNode> staying;
    for (const SidebarNode& node : wanted)
        if (find(current, node) >= 0)
            staying.append(node);
    for (int i = 0; i < staying.size(); ++i) {
        if (current[i].sameItem(staying[i]))
            continue;
        const int from = find(current, staying[i], i + 1);
        beginMoveRows(parent, from, from, parent, i);
        current.move(from, i);
        endMoveRows();
    }
    // Rows that came; what is left of the current rows is now in order among the wanted ones.
    for (int i = 0; i < wanted.size(); ++i) {
        if (i < current.size() && current[i].sameItem(wanted[i]))
            continue;
        beginInsertRows(parent, i, i);
        current.insert(i, wanted[i]);
        endInsertRows();
    }
    for (int i = 0; i < wanted.size(); ++i) {
        if (current[i] == wanted[i])
            continue;
        current[i] = wanted[i];
        const QModelIndex changed = index(i, 0, parent);
        emit dataChanged(changed, changed);
    }
}

// ---- Look-up

const SidebarNode* SidebarModel::nodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalId() == 0)
        return index.row() < content_.groups.size() ? &content_.groups[index.row()].header : nullptr;
    for (const SidebarContent::Group& group : content_.groups)
        if (groupTag(group.header.kind) == index.internalId())
            return index.row() < group.children.size() ? &group.children[index.row()] : nullptr;
    return nullptr;
}

QModelIndex SidebarModel::indexOf(SidebarNode::Kind kind, const ObjectID& id) const {
    for (int row = 0; row < content_.groups.size(); ++row) {
        const SidebarContent::Group& group = content_.groups[row];
        if (group.header.kind == kind)
            return index(row, 0);
        for (int child = 0; child < group.children.size(); ++child)
            if (group.children[child].kind == kind && group.children[child].objectID == id)
                return createIndex(child, 0, groupTag(group.header.kind));
    }
    return QModelIndex();
}

// ---- The tree

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < content_.groups.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || parent.row() >= content_.groups.size())
        return QModelIndex();
    const SidebarContent::Group& group = content_.groups[parent.row()];
    return row < group.children.size() ? createIndex(row, 0, groupTag(group.header.kind)) : QModelIndex();
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    for (int row = 0; row < content_.groups.size(); ++row)
        if (groupTag(content_.groups[row].header.kind) == child.internalId())
            return createIndex(row, 0, quintptr(0));
    return QModelIndex();
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return content_.groups.size();
    if (parent.column() != 0 || parent.internalId() != 0 || parent.row() >= content_.groups.size())
        return 0;
    return content_.groups[parent.row()].children.size();
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    const SidebarNode* node = nodeAt(index);
    if (node == nullptr)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->title;
    case Qt::ToolTipRole:
        return node->kind == Kind::Account && !node->balanceText.isEmpty()
                   ? QVariant(node->title + QStringLiteral(": ") + node->balanceText)
                   : QVariant();
    case KindRole:
        return int(node->kind);
    case ObjectIDRole:
        return node->objectID.isNull() ? QVariant() : QVariant::fromValue(node->objectID);
    case BalanceTextRole:
        return node->balanceText.isEmpty() ? QVariant() : QVariant(node->balanceText);
    case BadgeRole:
        return node->badge;
    case AccountTypeRole:
        return node->accountType.isEmpty() ? QVariant() : QVariant(node->accountType);
    case ToggleTitleRole:
        if (node->kind != Kind::AccountsGroup)
            return QVariant();
        return showInactiveAccounts_ ? QStringLiteral("Hide Inactive") : QStringLiteral("Show Inactive");
    default:
        return QVariant();
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    const SidebarNode* node = nodeAt(index);
    if (node == nullptr)
        return Qt::NoItemFlags;
    switch (node->kind) {
    case Kind::AccountsGroup:
        return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    case Kind::ChartsGroup:
    case Kind::BudgetsGroup:
    case Kind::SupportUsGroup:
        return Qt::ItemIsEnabled;
    case Kind::SpacerTop:
    case Kind::SpacerBottom:
    case Kind::ReviewLink:
        return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    case Kind::Account:
        // While an account is dragged, account rows take no drop on themselves: the drop goes between them.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled |
               (draggedNode_.isNull() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags);
    case Kind::Scheduled:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDropEnabled;
    default:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
}

// ---- Drag and drop

QStringList SidebarModel::mimeTypes() const {
    return {kAccountDragType, kTransactionDragType};
}

QMimeData* SidebarModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.size() != 1)
        return nullptr;
    const SidebarNode* node = nodeAt(indexes.first());
    if (node == nullptr || node->kind != Kind::Account)
        return nullptr;
    draggedNode_ = node->objectID;
    auto* data = new AccountDragData;
    accountDragData_ = data;
    return data;
}

void SidebarModel::endAccountDrag() {
    draggedNode_ = ObjectID();
    accountDragData_.clear();
}

Qt::DropActions SidebarModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions SidebarModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

SidebarModel::DropKind SidebarModel::dropKind(const QMimeData* data, int row,
                                              const QModelIndex& parent) const {
    if (data == nullptr)
        return DropKind::None;
    const SidebarNode* target = nodeAt(parent);
    if (data->hasFormat(kAccountDragType)) {
        if (data != accountDragData_ || draggedNode_.isNull() || target == nullptr ||
            target->kind != Kind::AccountsGroup)
            return DropKind::None;
        const int children = rowCount(parent);
        return row >= 2 && row <= children - 2 ? DropKind::Reorder : DropKind::None;
    }
    if (data->hasFormat(kTransactionDragType)) {
        const QList<ObjectID> dragged = draggedTransactions_ ? draggedTransactions_() : QList<ObjectID>();
        if (dragged.isEmpty() || target == nullptr || row != -1)
            return DropKind::None;
        if (target->kind == Kind::Scheduled)
            return dragged.size() < 2 ? DropKind::OnScheduled : DropKind::None;
        if (target->kind == Kind::Account)
            return DropKind::OnAccount;
    }
    return DropKind::None;
}

bool SidebarModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) const {
    Q_UNUSED(column)
    switch (dropKind(data, row, parent)) {
    case DropKind::Reorder:
    case DropKind::OnAccount:
        return action == Qt::MoveAction;
    case DropKind::OnScheduled:
        return action == Qt::CopyAction || action == Qt::MoveAction;
    case DropKind::None:
        break;
    }
    return false;
}

bool SidebarModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    switch (dropKind(data, row, parent)) {
    case DropKind::Reorder: {
        Account* account = Account::findByID(draggedNode_, context_);
        endAccountDrag();
        if (account == nullptr)
            return false;
        // `target` counts positions before the account is taken out of its place.
        const qint64 position = account->realIndex();
        const qint64 target = row - 2;
        if (target != position)
            account->moveToIndex(target > position ? target - 1 : target);
        if (save_)
            save_();
        rebuild();
        return true;
    }
    case DropKind::OnScheduled:
        emit scheduleTransactionRequested(draggedTransactions_().first());
        return true;
    case DropKind::OnAccount:
        emit moveTransactionsRequested(draggedTransactions_(), nodeAt(parent)->objectID);
        return true;
    case DropKind::None:
        break;
    }
    return false;
}
