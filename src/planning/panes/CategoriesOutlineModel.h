#pragma once

#include "platform/data/ObjectID.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class ObjectContext;
class QMimeData;

// The categories outline: at the top level every category group and every category without a group, below
// a group its categories, each level sorted by name in the user's language ignoring letter case. Two
// columns, the name and the emoji (a group's emoji is always empty and not edited). Widget-free.
//
// The model shows what the context holds and changes nothing by itself: an edit goes to the edit handler
// and a drop to the regroup handler, whose owner checks and saves; reload() then reads the records again
// and changes exactly the rows that changed (inserted, removed, moved between levels or within one,
// renamed), so the view's selection and an open editor stay on their row.
//
// Drag and drop: only categories are dragged (groups in a drag are ignored; a drag of groups alone does
// not start). The drag data carries no data but its kind; the dragged categories stay here. A drop is taken
// only with the very data object this model made for the drag in progress, never on its kind alone, and
// only onto a group or onto the top level (a drop onto a category is refused).
class CategoriesOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { NameColumn, EmojiColumn, ColumnCount };
    enum Role {
        ObjectIDRole = Qt::UserRole + 1, // the group's or category's ObjectID
        IsGroupRole,                     // bool
    };
    static inline const QString kCategoriesDragType = QStringLiteral("DLCategoriesPasteboardType");

    explicit CategoriesOutlineModel(ObjectContext& context, QObject* parent = nullptr);
    ~CategoriesOutlineModel() override;

    // The owner's answers: an edited value of the index's column (true when taken), and a drop of the
    // categories onto a group (a null identifier: the top level), true when taken.
    using EditHandler = std::function<bool(const QModelIndex& index, const QVariant& value)>;
    using RegroupHandler = std::function<bool(const QList<ObjectID>& categories, const ObjectID& group)>;
    void setEditHandler(EditHandler handler) { edit_ = std::move(handler); }
    void setRegroupHandler(RegroupHandler handler) { regroup_ = std::move(handler); }

    void reload();
    // The row of the group or category in that column, or an invalid index.
    QModelIndex indexOf(const ObjectID& id, int column = NameColumn) const;
    ObjectID objectIDAt(const QModelIndex& index) const;
    // The categories of the drag in progress (the last drag that started).
    const QList<ObjectID>& draggedCategories() const { return dragged_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    struct Node;
    struct Wanted;
    class LevelSteps;

    Node* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOfNode(const Node* node, int column = NameColumn) const;
    int rowOf(const Node* node) const;
    Node* makeNode(const Wanted& wanted);
    void insertNode(Node* parent, int row, Node* node);
    void removeNode(Node* parent, int row);
    void moveNode(Node* node, Node* to);
    void setValues(Node* node, const Wanted& wanted);

    ObjectContext& context_;
    Node* root_;
    QHash<ObjectID, Node*> nodes_; // every node but the root, owned here
    EditHandler edit_;
    RegroupHandler regroup_;
    mutable QList<ObjectID> dragged_;
    mutable QPointer<QMimeData> dragData_;
};
