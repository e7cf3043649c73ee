#pragma once

#include "planning/panes/CategoriesOutlineModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "widgets/Alerts.h"

#include <QObject>

#include <functional>

class ObjectContext;
struct ChangeSet;

// The categories pane's state and its calls into the data model, on the main context, main thread only.
// It adds categories ("New Category", "New Category 2", ...) and groups, renames them, sets a category's
// emoji, deletes (a category only while no transaction or split uses it, after a question; a group at
// once, its categories then stand at the top level) and regroups dropped categories. Every change is
// saved at once through the central save, then "RefreshAllViews" goes out with this controller as sender.
//
// A refused name is never assigned: it is checked before, the person learns why in an alert, and editing
// opens again on the row with the refused text, the record keeping its last valid name. The outline follows
// every change of categories and groups told by the change feed (a merge, an import, another screen) and
// "DL Categories Changed".
//
// No record holds unsaved changes while a question is up, so the store is never locked while the person
// decides. The pane's view learns what to show through the signals below.
class CategoriesController : public QObject {
    Q_OBJECT
public:
    // How a question is shown: application-modal, or as a sheet on the pane's window.
    enum class AlertStyle { ApplicationModal, Sheet };
    struct Services {
        std::function<void()> save; // the central save
        std::function<int(const AlertRequest&, AlertStyle)> runAlert;
    };

    CategoriesController(ObjectContext& context, Services services, QObject* parent = nullptr);
    ~CategoriesController() override;

    ObjectContext& moc() const { return context_; }
    CategoriesOutlineModel& model() { return model_; }

    void reloadData();
    void addCategory();
    void addGroup();
    // Deletes the row's group or category (nothing for an invalid index).
    void deleteItem(const QModelIndex& index);
    void handleCategoriesChange();
    void notifyCategoriesChanged();
    // Selects the object's row alone and opens its name for editing.
    void selectNewlyAddedObject(const ObjectID& object);

    // Every cell but a group's emoji may be edited; the emoji's edit shows the tip until it ends.
    bool shouldEditTableColumn(const QModelIndex& index);
    void editingEnded(const QModelIndex& index);
    // An edit ends with a value: true when it was taken and saved.
    bool setObjectValue(const QModelIndex& index, const QVariant& value);
    // Dropped categories join the group (a null identifier: they leave their group).
    bool acceptDrop(const QList<ObjectID>& categories, const ObjectID& group);

signals:
    // The view selects the row alone; with `edit`, it opens the name for editing, with `text` in the field
    // when it is not null (a refused name to correct).
    void selectRowRequested(const QModelIndex& index, bool edit, const QString& text);
    // The emoji's edit began (the tip shows, the add buttons hide) or ended.
    void emojiEditingChanged(bool editing);

private:
    void changesArrived(const ChangeSet& changes);
    void refuseName(const ObjectID& object, const QString& candidate, const QString& reason);
    void refuseDeletingUsedCategory();

    ObjectContext& context_;
    Services services_;
    CategoriesOutlineModel model_;
    NotificationCenter::Token categoriesChanged_ = 0;
    bool editingEmoji_ = false;
};
