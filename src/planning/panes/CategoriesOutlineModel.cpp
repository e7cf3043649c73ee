/*
 * Keeps a two-level tree of nodes that mirrors the category and group records and serves it to a
 * view. reload() first builds the wanted rows and their order from the context, then alters the
 * existing tree step by step, announcing each step to the view. Model indexes carry a pointer to
 * their node, and nodes_ finds a node by identifier, so a node that stays keeps its address while
 * its row changes. Edits and drops do not touch the tree: they go to the two handlers, and the
 * result shows after the next reload.
 */
#include "planning/panes/CategoriesOutlineModel.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CurrencyRates.h"
#include "planning/panes/OrderedRows.h"
#include "platform/data/ObjectContext.h"

#include <QMimeData>

#include <algorithm>

// Children are linked by plain pointers and deleting a node does not delete them; removeNode and
// the destructor see to that.
struct CategoriesOutlineModel::Node {
    ObjectID id; // null for the root
    bool isGroup = false;
    QString name;
    QString emoji;
    Node* parent = nullptr;
    QList<Node*> children;
};

// One row as the records say it should be.
struct CategoriesOutlineModel::Wanted {
    ObjectID id;
    bool isGroup = false;
    QString name;
    QString emoji;
    ObjectID parent; // null: the top level
};

namespace {
// The data object of a drag; the model knows its own by identity.
class CategoriesDragData : public QMimeData {
public:
    // The format is set with no bytes, just so that hasFormat finds it; the identifiers stay in
    // dragged_.
    CategoriesDragData() { setData(CategoriesOutlineModel::kCategoriesDragType, QByteArray()); }
};
} // namespace

// The steps that bring one level's children to their wanted order.
class CategoriesOutlineModel::LevelSteps {
public:
    LevelSteps(CategoriesOutlineModel& model, Node* parent, const QHash<ObjectID, Wanted>& wanted)
        : model_(model), parent_(parent), wanted_(wanted) {}
    void remove(int row) { model_.removeNode(parent_, row); }
    void insert(int row, const ObjectID& id) {
        // The identifier must be a key of wanted_: a const lookup of a missing one yields a blank
        // entry with a null identifier.
        model_.insertNode(parent_, row, model_.makeNode(wanted_[id]));
    }
    void move(int from, int to) {
        const QModelIndex parent = model_.indexOfNode(parent_);
        // Rows are expected to move up. For row 4 to row 1, Qt's "insert before row" and the
        // list's "final position" are the same number; for a move down they would differ by one.
        model_.beginMoveRows(parent, from, from, parent, to);
        parent_->children.move(from, to);
        model_.endMoveRows();
    }

private:
    CategoriesOutlineModel& model_;
    Node* parent_;
    const QHash<ObjectID, Wanted>& wanted_;
};

CategoriesOutlineModel::CategoriesOutlineModel(ObjectContext& context, QObject* parent)
    : QAbstractItemModel(parent), context_(context), root_(new Node) {
    // Loads the rows during construction, so a view attached later finds them in place.
    reload();
}

CategoriesOutlineModel::~CategoriesOutlineModel() {
    // Deletes the nodes through the flat table, so the tree needs no walk; the root is not in the
    // table and goes separately.
    qDeleteAll(nodes_);
    delete root_;
}

void CategoriesOutlineModel::reload() {
    // What the records say: every row with its values and its parent, and each level's order.
    QHash<ObjectID, Wanted> wanted;
    QHash<ObjectID, QList<ObjectID>> order; // parent (null: the top level) -> children in order
    for (CategoryGroup* group : CategoryGroup::allInContext(context_)) {
        wanted.insert(group->objectID(), {group->objectID(), true, group->name(), QString(), ObjectID()});
        order[ObjectID()].append(group->objectID());
        // Replaces whatever list the key had, so the groups must be read before the categories are
        // added below them.
        order.insert(group->objectID(), {});
    }
    for (CategoryDL* category : CategoryDL::allInContext(context_)) {
        // A null identifier stands for the top level, both here and as a key of order.
        const ObjectID parent = category->group() ? category->group()->objectID() : ObjectID();
        wanted.insert(category->objectID(),
                      {category->objectID(), false, category->name(), category->emoji(), parent});
        order[parent].append(category->objectID());
    }
    for (QList<ObjectID>& children : order)
        std::sort(children.begin(), children.end(), [&wanted](const ObjectID& a, const ObjectID& b) {
            // Equal names are settled by kind, groups first, and then by row ID. This gives
            // records with the same name a fixed order, so they do not change places from one
            // reload to the next.
            const int byName = CurrencyRates::compareNames(wanted[a].name, wanted[b].name);
            if (byName != 0)
                return byName < 0;
            if (wanted[a].isGroup != wanted[b].isGroup)
                return wanted[a].isGroup;
            return a.rowID() < b.rowID();
        });

    // Categories that moved to another level go first, so that every level then only sorts itself; a
    // category that moves into a group new to the outline waits for that group's row.
    for (Node* node : QList<Node*>(nodes_.values())) {
        // Nodes without a record are left where they are; the level sync below takes them out.
        // Moving the others first also saves categories from a deleted group: "Bread" leaves
        // "Food" for the top level before the row of "Food" is removed together with whatever is
        // still under it.
        if (node->isGroup || !wanted.contains(node->id))
            continue;
        const ObjectID target = wanted[node->id].parent;
        const ObjectID current = node->parent == root_ ? ObjectID() : node->parent->id;
        if (target == current)
            continue;
        // moveNode appends at the end of the new level; the right place comes from the sync that
        // follows.
        if (target.isNull())
            moveNode(node, root_);
        else if (Node* group = nodes_.value(target))
            moveNode(node, group);
    }
    LevelSteps top(*this, root_, wanted);
    // Read after the moves, so the list includes the rows they appended and lacks those they took
    // away.
    QList<ObjectID> topRows;
    for (const Node* child : root_->children)
        topRows.append(child->id);
    OrderedRows::sync(topRows, order.value(ObjectID()), top);
    // Runs after the top level is done, so groups just inserted are visited and get their
    // categories, while removed groups are no longer met.
    for (Node* child : QList<Node*>(root_->children)) {
        if (!child->isGroup)
            continue;
        LevelSteps level(*this, child, wanted);
        QList<ObjectID> rows;
        for (const Node* grandchild : child->children)
            rows.append(grandchild->id);
        OrderedRows::sync(rows, order.value(child->id), level);
    }
    // Names and emoji come last. The order above was worked out from the wanted names, so a
    // renamed row first moves to its new place and then shows its new text.
    for (Node* node : QList<Node*>(nodes_.values()))
        setValues(node, wanted[node->id]);
}

QModelIndex CategoriesOutlineModel::indexOf(const ObjectID& id, int column) const {
    const Node* node = nodes_.value(id);
    return node ? indexOfNode(node, column) : QModelIndex();
}

ObjectID CategoriesOutlineModel::objectIDAt(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    return node ? node->id : ObjectID();
}

CategoriesOutlineModel::Node* CategoriesOutlineModel::nodeAt(const QModelIndex& index) const {
    // An index of another model is turned away because its internal pointer would not be one of
    // these nodes.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex CategoriesOutlineModel::indexOfNode(const Node* node, int column) const {
    // The root is not a row; Qt's invalid index stands for it, which makes it the parent of the
    // top-level rows.
    if (node == nullptr || node == root_)
        return QModelIndex();
    return createIndex(rowOf(node), column, const_cast<Node*>(node));
}

int CategoriesOutlineModel::rowOf(const Node* node) const {
    // Searches the siblings from the start, so the cost grows with the level. The node must
    // already have a parent, which rules out the root and a node fresh from makeNode.
    return int(node->parent->children.indexOf(const_cast<Node*>(node)));
}

CategoriesOutlineModel::Node* CategoriesOutlineModel::makeNode(const Wanted& wanted) {
    auto* node = new Node{wanted.id, wanted.isGroup, wanted.name, wanted.emoji, nullptr, {}};
    // The node is entered in the table before it has a parent or a row, so insertNode must follow
    // before an index is asked for it.
    nodes_.insert(node->id, node);
    return node;
}

void CategoriesOutlineModel::insertNode(Node* parent, int row, Node* node) {
    // Qt needs the announcement before the list changes and the end call after it; the same holds
    // for removing and moving.
    beginInsertRows(indexOfNode(parent), row, row);
    node->parent = parent;
    parent->children.insert(row, node);
    endInsertRows();
}

void CategoriesOutlineModel::removeNode(Node* parent, int row) {
    beginRemoveRows(indexOfNode(parent), row, row);
    Node* node = parent->children.takeAt(row);
    // One level is enough, as only groups have children and those are categories. Their table
    // entries must go too, or indexOf would return freed nodes.
    for (Node* child : node->children) {
        nodes_.remove(child->id);
        delete child;
    }
    nodes_.remove(node->id);
    delete node;
    endRemoveRows();
}

void CategoriesOutlineModel::moveNode(Node* node, Node* to) {
    const int from = rowOf(node);
    // Counted before the node is added, this is the place just past the last child. The target
    // must differ from the present parent, which reload() makes sure of by skipping nodes already
    // on their level.
    const int end = int(to->children.size());
    beginMoveRows(indexOfNode(node->parent), from, from, indexOfNode(to), end);
    node->parent->children.removeAt(from);
    node->parent = to;
    to->children.append(node);
    endMoveRows();
}

void CategoriesOutlineModel::setValues(Node* node, const Wanted& wanted) {
    // Rows with the same values announce nothing, so a reload that changes one name refreshes one
    // row. Newly inserted nodes already have their values and stop here.
    if (node->name == wanted.name && node->emoji == wanted.emoji)
        return;
    node->name = wanted.name;
    node->emoji = wanted.emoji;
    emit dataChanged(indexOfNode(node, NameColumn), indexOfNode(node, EmojiColumn));
}

QModelIndex CategoriesOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* above = parent.isValid() ? nodeAt(parent) : root_;
    // Only the name column has children, by Qt's usual convention, and rowCount keeps to the same
    // rule. An index outside the range is answered with an invalid one.
    if (above == nullptr || (parent.isValid() && parent.column() != NameColumn) || row < 0 ||
        row >= above->children.size() || column < 0 || column >= ColumnCount)
        return QModelIndex();
    return createIndex(row, column, above->children.at(row));
}

QModelIndex CategoriesOutlineModel::parent(const QModelIndex& child) const {
    const Node* node = nodeAt(child);
    // For a top-level row the parent node is the root, which indexOfNode turns into an invalid
    // index.
    return node ? indexOfNode(node->parent) : QModelIndex();
}

int CategoriesOutlineModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(root_->children.size());
    const Node* node = nodeAt(parent);
    return node && parent.column() == NameColumn ? int(node->children.size()) : 0;
}

int CategoriesOutlineModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant CategoriesOutlineModel::data(const QModelIndex& index, int role) const {
    const Node* node = nodeAt(index);
    if (node == nullptr)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == NameColumn)
            return node->name.isNull() ? QString("") : node->name;
        // A group and a category without an emoji both give an empty, non-null text.
        return node->isGroup || node->emoji.isNull() ? QString("") : node->emoji;
    case ObjectIDRole:
        return QVariant::fromValue(node->id);
    case IsGroupRole:
        return node->isGroup;
    default:
        return QVariant();
    }
}

QVariant CategoriesOutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case EmojiColumn:
        return QStringLiteral("Emoji");
    default:
        return QVariant();
    }
}

Qt::ItemFlags CategoriesOutlineModel::flags(const QModelIndex& index) const {
    const Node* node = nodeAt(index);
    if (node == nullptr)
        return Qt::ItemIsDropEnabled; // the top level, below the rows
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->isGroup) {
        flags |= Qt::ItemIsDropEnabled;
        if (index.column() == NameColumn)
            flags |= Qt::ItemIsEditable;
    } else {
        // Drops over a category are proposed here so that they can be refused, rather than turned by the
        // view into drops between the rows around it.
        flags |=
            Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    }
    return flags;
}

bool CategoriesOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !edit_)
        return false;
    // The node is not changed here. A handler that takes the value writes it to the record, and
    // the tree follows on reload.
    return edit_(index, value);
}

QStringList CategoriesOutlineModel::mimeTypes() const {
    return {kCategoriesDragType};
}

QMimeData* CategoriesOutlineModel::mimeData(const QModelIndexList& indexes) const {
    QList<ObjectID> categories;
    for (const QModelIndex& index : indexes) {
        const Node* node = nodeAt(index);
        // A selected row can come in twice, once per column, so repeats are dropped: two selected
        // categories with both columns give four indexes but two identifiers.
        if (node && !node->isGroup && !categories.contains(node->id))
            categories.append(node->id);
    }
    if (categories.isEmpty())
        return nullptr;
    dragged_ = categories;
    auto* data = new CategoriesDragData;
    // A guarded pointer: once the drag's data object is destroyed it becomes null and later drops
    // no longer match.
    dragData_ = data;
    return data;
}

Qt::DropActions CategoriesOutlineModel::supportedDragActions() const {
    return Qt::MoveAction;
}

Qt::DropActions CategoriesOutlineModel::supportedDropActions() const {
    return Qt::MoveAction;
}

bool CategoriesOutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                             const QModelIndex& parent) const {
    // Data is tested for null first, since after a drag dragData_ may be null as well and the two
    // would compare equal.
    if (data == nullptr || data != dragData_ || !data->hasFormat(kCategoriesDragType) || dragged_.isEmpty() ||
        action != Qt::MoveAction)
        return false;
    // An invalid parent is the top level, where dropped categories leave their group.
    if (!parent.isValid())
        return true;
    const Node* target = nodeAt(parent);
    return target && target->isGroup;
}

bool CategoriesOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                          const QModelIndex& parent) {
    // Checked again at the drop itself, so the handler gets only what canDropMimeData accepts.
    // With no handler set, the drop is refused.
    if (!canDropMimeData(data, action, row, column, parent) || !regroup_)
        return false;
    // Wherever it lands between the rows, the drop is onto the group or the top level itself.
    const Node* target = nodeAt(parent);
    return regroup_(dragged_, target ? target->id : ObjectID());
}
