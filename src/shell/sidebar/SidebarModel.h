#pragma once

#include "shell/sidebar/AccountSums.h"
#include "shell/sidebar/SidebarContent.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class BudgetBadgeCounter;
class ObjectContext;
class QMimeData;

// The sidebar as a two-level tree: the group headers at the top level, their rows below (see
// SidebarContent for what they are and in which order). Column 0 only. Widget-free.
//
// reload() reads everything again, update() takes in one change set (only the balances of the accounts it
// touches are summed again, see AccountSums); both change exactly what changed: rows that came or went are
// inserted or removed, rows that moved (a reordered account) are moved, and rows whose text, balance or badge
// changed send dataChanged; so persistent indexes (the view's selection) follow their row, and a row that
// vanished loses its index.
//
// The over-budget badges are counted off the main thread (BudgetBadgeCounter); a budget shows the last
// count that arrived and no badge until one has.
//
// Drag and drop, through the model's own interface:
// - one account row at a time starts a drag (mimeData); it is dropped between the accounts shown, and
//   its position in sidebar order changes (every account's index renumbered), then the change is saved;
// - transactions dragged from the transactions list are dropped on an account (moveTransactionsRequested:
//   the owner asks before it moves them) or, one at a time, on Scheduled (scheduleTransactionRequested).
// A drag is accepted only when its data says so and its objects are held in memory by this process: an
// account drag only with the very data this model made, a transaction drag only while the transactions
// are registered as dragged. So nothing from outside the application is ever dropped.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // SidebarNode::Kind as int
        ObjectIDRole,                // the account's or budget's ObjectID
        BalanceTextRole,
        BadgeRole,       // qint64; 0 shows no badge
        AccountTypeRole, // "checking", ...
        ToggleTitleRole, // the Accounts header's toggle: "Show Inactive" or "Hide Inactive"
    };
    // The drag kinds (they carry no data: the dragged objects are held in memory).
    static inline const QString kAccountDragType = QStringLiteral("myNodesPBoardType");
    static inline const QString kTransactionDragType = QStringLiteral("DLTransactionDraggedType");
    // The boolean setting that shows the review row (when the review page's address is set as well).
    static inline const QString kShouldShowReviewLinkKey = QStringLiteral("TLShouldShowSidebarReviewLink");

    // A store file this large (some 350,000 transactions) takes longer than a frame to sum: the first
    // build shows the rows with blank balances and sums them off the main thread.
    static constexpr qint64 kStoreSummedInBackground = qint64(128) * 1024 * 1024;
    // Tests: another size from which the first build sums off the main thread; none for the default.
    static void setStoreSummedInBackgroundForTesting(std::optional<qint64> bytes);

    // The balances of the first build summed ahead, off the main thread, while the window that shows
    // them is still being built: the model made next on this store takes them instead of summing on the
    // main thread, unless a save came between or its context has unsaved changes. A store summed in the
    // background anyway is not summed ahead.
    static void sumAhead(ObjectContext& context);

    // A model made while balances are summed ahead for its store shows its rows at once, their balances
    // blank, and takes the balances with takeSumsAhead (waiting for them if need be): its owner builds the
    // rest of the window meanwhile. It takes them by itself at the first update, or else once the event
    // loop runs.
    explicit SidebarModel(ObjectContext& context, QObject* parent = nullptr);
    ~SidebarModel() override;
    void takeSumsAhead();

    ObjectContext& context() const { return context_; }

    // What the owner lends: the central save, and the transactions being dragged now (none when no
    // transaction drag runs).
    void setSaveHandler(std::function<void()> save) { save_ = std::move(save); }
    void setDraggedTransactionsProvider(std::function<QList<ObjectID>()> provider) {
        draggedTransactions_ = std::move(provider);
    }

    void reload();
    void update(const ChangeSet& changes);
    // reload() off the main thread: the rows keep their figures (and follow update()) until every
    // balance summed again arrives, brought up to date with the changes told meanwhile. The over-budget
    // counts are started with it.
    void reloadInBackground();
    bool showsInactiveAccounts() const { return showInactiveAccounts_; }
    void setShowsInactiveAccounts(bool show);
    // The review row shows while the setting above is on and the review page has an address.
    static bool shouldShowReviewLink();

    // Starts a new over-budget count, unless the one that comes with the balances awaited reads the same
    // records; the badges change when it arrives.
    void recomputeBudgetBadgeCounts();
    BudgetBadgeCounter& budgetBadgeCounter() const { return *counter_; }
    const QHash<ObjectID, qint64>& budgetBadgeCache() const { return budgetBadges_; }

    const SidebarNode* nodeAt(const QModelIndex& index) const;
    // The index of the row of that kind and record (a header by its kind), or an invalid one.
    QModelIndex indexOf(SidebarNode::Kind kind, const ObjectID& id = ObjectID()) const;
    const SidebarContent& content() const { return content_; }
    // The "All Accounts" row's balance: every account's balance in the home currency, the figure the
    // overall balance of the status bar shows. None while the balances are still being summed.
    std::optional<Decimal> overallBalance() const;
    // The balance of the account, in its own currency, as its row shows it (also for an account without a
    // row, a closed one hidden): its start balance and its transactions as summed for the rows. None while
    // the balances are still being summed, and for a record that is not an account.
    std::optional<Decimal> accountBalance(const ObjectID& account) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // The account drag has ended (dropped or not).
    void endAccountDrag();

signals:
    // After every reload: the number of scheduled items shown in red.
    void scheduledBadgeChanged(qint64 count);
    // After every reload, once the rows are in step.
    void reloaded();
    void moveTransactionsRequested(const QList<ObjectID>& transactions, const ObjectID& account);
    void scheduleTransactionRequested(const ObjectID& transaction);

private:
    enum class DropKind { None, Reorder, OnScheduled, OnAccount };
    DropKind dropKind(const QMimeData* data, int row, const QModelIndex& parent) const;
    void rebuild();
    void applyContent(SidebarContent content);
    void applyChildren(int groupRow, QList<SidebarNode> wanted);
    void applyBudgetBadgeCounts(const QHash<ObjectID, qint64>& counts);
    void applyAccountSums(quint64 generation, const QHash<ObjectID, AccountSums::Figures>& sums);

    struct SumsAhead;
    // The sums sumAhead began, until a model takes them.
    static SumsAhead& sumsBegun();

    ObjectContext& context_;
    SidebarContent content_;
    std::unique_ptr<SumsAhead> sumsAhead_; // summed ahead for this model, until it takes them
    AccountSums sums_;
    // The background recompute awaited (0: none), and what changed since it was asked for.
    quint64 awaitedSums_ = 0;
    bool balancesKnown_ = true;
    ChangeSet changedSinceSumsAsked_;
    bool showInactiveAccounts_ = false;
    QHash<ObjectID, qint64> budgetBadges_;
    std::unique_ptr<BudgetBadgeCounter> counter_;
    std::function<void()> save_;
    std::function<QList<ObjectID>()> draggedTransactions_;
    mutable ObjectID draggedNode_;
    mutable QPointer<QMimeData> accountDragData_;
};
