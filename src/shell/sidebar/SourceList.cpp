/*
 * Shows the sidebar model as a tree that stays fully expanded, and turns the selected row into
 * signals that tell the rest of the window what to show. Programmatic selection, clicks and the
 * fallback after a reload all meet in triggerSelectionDidChange, which emits the row both as a
 * node and as a SidebarItem. While rows are being removed, selectionLost_ silences selection
 * changes until the model's reloaded signal settles what is selected. Drags pass through the view
 * only to have their source checked and their action fixed; the model judges and carries out the
 * drop.
 */
#include "shell/sidebar/SourceList.h"

#include "shell/sidebar/SidebarDelegate.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceListController.h"
#include "widgets/ActivationRepaint.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>

namespace {
using Kind = SidebarNode::Kind;
}

SourceList::SourceList(QWidget* parent) : QTreeView(parent), delegate_(new SidebarDelegate(this)) {
    setObjectName(QStringLiteral("sourceList"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // This stops only the user from folding groups; expandAll() in setSidebarModel still works.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setItemDelegate(delegate_);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

SourceList::~SourceList() = default;

// The first context that is not null wins; later calls do nothing. Model and controller are made
// once, and the controller last, so it finds the view already connected to the model.
void SourceList::setContext(ObjectContext* context) {
    if (context == nullptr || model_ != nullptr)
        return;
    auto* model = new SidebarModel(*context, this);
    setSidebarModel(model);
    controller_ = new SourceListController(this, model);
}

// setModel has to come before the connections: it creates the selection model used below, and it
// connects the view's own rowsInserted handling first, so the view knows new rows by the time they
// are expanded.
void SourceList::setSidebarModel(SidebarModel* model) {
    model_ = model;
    setModel(model);
    expandAll();
    // A group header inserted later starts collapsed, and the user has no means to open it. Rows
    // inserted below an existing header need nothing, since that header is already expanded.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            expandAll();
    });
    connect(model, &SidebarModel::reloaded, this, [this] { afterReload(); });
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &SourceList::contentWidthMayHaveChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &SourceList::contentWidthMayHaveChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &SourceList::contentWidthMayHaveChanged);
    connect(model, &SidebarModel::reloaded, this, &SourceList::contentWidthMayHaveChanged);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    connect(delegate_, &SidebarDelegate::toggleInactiveAccountsClicked, model,
            [model] { model->setShowsInactiveAccounts(!model->showsInactiveAccounts()); });
    emit sidebarModelChanged();
}

// Measures headers and the rows below them alike, through the delegate, and adds the frame on both
// sides: a widest row of 180 with a frame width of 1 gives 182. Without a model the result is 0.
int SourceList::widthToShowAll() const {
    if (!model_)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int widest = 0;
    const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) {
            const QModelIndex index = model_->index(row, 0, parent);
            widest = std::max(widest, delegate_->widthToShow(option, index));
            visit(index);
        }
    };
    visit(QModelIndex());
    return widest + 2 * frameWidth();
}

// The node belongs to the model, so copy it before doing anything that may change the rows, as
// contextMenuEvent does.
const SidebarNode* SourceList::selectedNode() const {
    if (!model_ || !selectionModel())
        return nullptr;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : model_->nodeAt(rows.first());
}

// Returns false, leaving the selection as it was, when the row does not exist or cannot be
// selected.
bool SourceList::selectItem(SidebarNode::Kind kind, const ObjectID& id) {
    if (!model_)
        return false;
    const QModelIndex index = model_->indexOf(kind, id);
    if (!index.isValid() || !(model_->flags(index) & Qt::ItemIsSelectable))
        return false;
    const SidebarNode* current = selectedNode();
    // Selecting the selected row again changes nothing in the selection model, which then stays
    // silent; the signals are sent from here so that the caller still gets its screen.
    if (current && current->kind == kind && current->objectID == id) {
        triggerSelectionDidChange();
        return true;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void SourceList::triggerSelectionDidChange() {
    if (const SidebarNode* node = selectedNode()) {
        emit nodeSelected(*node);
        emit selectionChangedTo(itemFor(*node));
    }
}

// Headers, spacers and the review row have no counterpart and give a default item; nodeSelected
// still carries the node itself.
SidebarItem SourceList::itemFor(const SidebarNode& node) {
    switch (node.kind) {
    case Kind::AllAccounts:
        return {SidebarItem::Kind::AllAccounts, {}};
    case Kind::Account:
        return {SidebarItem::Kind::Account, node.objectID};
    case Kind::Scheduled:
        return {SidebarItem::Kind::Scheduled, {}};
    case Kind::Budget:
        return {SidebarItem::Kind::Budget, node.objectID};
    case Kind::Trends:
        return {SidebarItem::Kind::Trends, {}};
    case Kind::Breakdown:
        return {SidebarItem::Kind::Breakdown, {}};
    default:
        return {};
    }
}

SidebarItem SourceList::selectedSourceListItem() const {
    const SidebarNode* node = selectedNode();
    return node ? itemFor(*node) : SidebarItem();
}

bool SourceList::selectItem(const SidebarItem& item) {
    switch (item.kind) {
    case SidebarItem::Kind::AllAccounts:
        return selectItem(Kind::AllAccounts);
    case SidebarItem::Kind::Account:
        return selectItem(Kind::Account, item.objectID);
    case SidebarItem::Kind::Scheduled:
        return selectItem(Kind::Scheduled);
    case SidebarItem::Kind::Budget:
        return selectItem(Kind::Budget, item.objectID);
    case SidebarItem::Kind::Trends:
        return selectItem(Kind::Trends);
    case SidebarItem::Kind::Breakdown:
        return selectItem(Kind::Breakdown);
    case SidebarItem::Kind::None:
        break;
    }
    return false;
}

void SourceList::reloadData() {
    if (model_)
        model_->reload();
}

// An empty selection leaves hadSelection_ set, which is how afterReload can tell that a selection
// vanished.
void SourceList::selectionDidChange() {
    const SidebarNode* node = selectedNode();
    if (node == nullptr || selectionLost_)
        return; // a row that went away; afterReload falls back
    // Compared by kind and record, so a new balance or title on the same row does not count as
    // another selection.
    const bool same = hadSelection_ && node->sameItem(lastSelected_);
    lastSelected_ = *node;
    hadSelection_ = true;
    if (!same && !signalsBlocked())
        triggerSelectionDidChange();
}

// The second test covers a whole group going: if header 2 is removed at the top level, a selected
// row below it has another parent than the one given here, but its parent's row, 2, lies in the
// range.
void SourceList::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // A single-selection view moves the selection to a neighbour when the selected row goes; that is no
    // choice of the person's, and the end of the reload decides instead.
    for (const QModelIndex& row : selectionModel()->selectedRows())
        if ((row.parent() == parent && row.row() >= first && row.row() <= last) ||
            (!parent.isValid() && row.parent().row() >= first && row.parent().row() <= last))
            selectionLost_ = true;
    // The flag must be set by now, because the base class moves the selection during this call and
    // selectionDidChange has to ignore that.
    QTreeView::rowsAboutToBeRemoved(parent, first, last);
}

// Does nothing if no row was ever selected. Clearing hadSelection_ makes the fallback count as a
// new selection even if All Accounts was the last one recorded.
void SourceList::afterReload() {
    // The selected row went away (its account deleted or hidden, its budget deleted): All Accounts is
    // selected instead, with its screen.
    if (selectionLost_ || (hadSelection_ && selectedNode() == nullptr)) {
        selectionLost_ = false;
        hadSelection_ = false;
        {
            // Without the blocker, listeners would hear of an empty selection just before the
            // fallback.
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->clear();
        }
        selectItem(Kind::AllAccounts);
    }
}

bool SourceList::viewportEvent(QEvent* event) {
    // The item view's own handling of the window's activation would only draw every row again; the
    // viewport still hears of it.
    if (ActivationRepaint::leavesLookAsIs(*this, *event))
        return QAbstractScrollArea::viewportEvent(event);
    return QTreeView::viewportEvent(event);
}

void SourceList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    const SidebarNode* node = model_ ? model_->nodeAt(index) : nullptr;
    if (node == nullptr || (node->kind != Kind::Account && node->kind != Kind::Budget) || !contextActions_)
        return;
    // A copy, because selecting the row runs listeners that may change the model's rows.
    const SidebarNode clicked = *node;
    // Selected before the actions are asked for, so the row stays selected even when there is no
    // menu to show.
    selectItem(clicked.kind, clicked.objectID);
    const QList<QAction*> actions = contextActions_(clicked);
    if (actions.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(actions);
    menu.exec(event->globalPos());
    // The provider hands over ownership: it must return fresh actions on each call. exec() returns
    // once the menu has closed, so the chosen action has already run.
    qDeleteAll(actions);
}

void SourceList::dragEnterEvent(QDragEnterEvent* event) {
    // Only this application's own views start drags the sidebar takes.
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

// Names the action only; whether the target takes the drop is for the model to say. Transactions
// over Scheduled give a copy, the same drag over an account a move, and an account drag a move
// everywhere.
Qt::DropAction SourceList::dropActionFor(const QDropEvent& event) const {
    const SidebarNode* target = model_ ? model_->nodeAt(indexAt(event.position().toPoint())) : nullptr;
    const bool onScheduled = target && target->kind == SidebarNode::Kind::Scheduled &&
                             event.mimeData()->hasFormat(SidebarModel::kTransactionDragType);
    return onScheduled ? Qt::CopyAction : Qt::MoveAction;
}

void SourceList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    // Whichever action the drag proposes (a modifier key may change it), the target decides what it
    // takes: a move onto an account or between accounts, a copy onto Scheduled.
    const Qt::DropAction action = dropActionFor(*event);
    if (!(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    // Set before the base class runs, since that is the action it checks with the model.
    event->setDropAction(action);
    QTreeView::dragMoveEvent(event);
    // The base class may accept with the action the drag proposed, so the target's choice is put
    // back.
    if (event->isAccepted())
        event->setDropAction(action);
}

void SourceList::dropEvent(QDropEvent* event) {
    if (event->source() == nullptr) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = dropActionFor(*event);
    if (!(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    QTreeView::dropEvent(event);
    // As in dragMoveEvent, accepting may have restored the proposed action; the drag's source
    // should be told the one that was carried out.
    if (event->isAccepted())
        event->setDropAction(action);
}

void SourceList::startDrag(Qt::DropActions supportedActions) {
    Q_UNUSED(supportedActions)
    const QModelIndexList rows = selectionModel()->selectedRows();
    QMimeData* data = model_ ? model_->mimeData(rows) : nullptr;
    // No data means the row cannot be dragged. rows.first() below relies on this also being the
    // answer for an empty selection.
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    const QRect rect = visualRect(rows.first());
    drag->setPixmap(viewport()->grab(rect));
    drag->setHotSpot(QPoint(rect.width() / 2, rect.height() / 2));
    // The model moves the row itself when it is dropped; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // exec() returns only when the drag is over, so this is reached after a drop and after a
    // cancelled drag alike.
    model_->endAccountDrag();
}
