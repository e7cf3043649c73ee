/*
 * Carries out what is asked of the categories outline. The model sends edits and drops back here
 * through two handlers, while additions and deletions come in as direct calls. An accepted action
 * changes records in the context, saves through services_, brings the model up to date and posts
 * the refresh notification; an emoji edit leaves out the direct reload. Changes made elsewhere
 * arrive through the change feed or a notification and only reload. Because a reload can move or
 * remove rows, rows are found again by ObjectID after it.
 */
#include "planning/panes/CategoriesController.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "planning/panes/ChangedEntities.h"
#include "platform/data/ChangeFeed.h"
#include "platform/data/ObjectContext.h"
#include "store/CoreDataController.h"

#include <QTimer>

CategoriesController::CategoriesController(ObjectContext& context, Services services, QObject* parent)
    : QObject(parent), context_(context), services_(std::move(services)), model_(context) {
    // The model calls these from setData and dropMimeData and passes their result on, so returning
    // false here is what refuses an edit or a drop.
    model_.setEditHandler(
        [this](const QModelIndex& index, const QVariant& value) { return setObjectValue(index, value); });
    model_.setRegroupHandler([this](const QList<ObjectID>& categories, const ObjectID& group) {
        return acceptDrop(categories, group);
    });
    ChangeFeed& feed = ChangeFeed::shared();
    connect(&feed, &ChangeFeed::changes, this, &CategoriesController::changesArrived);
    connect(&feed, &ChangeFeed::refreshAll, this, &CategoriesController::reloadData);
    // The token is kept for the destructor: the callback captures this and must not outlive the
    // controller.
    categoriesChanged_ = NotificationCenter::defaultCenter().addObserver(
        CategoryDL::categoriesChangedNotification,
        [this](const NotificationCenter::Notification&) { handleCategoriesChange(); });
}

CategoriesController::~CategoriesController() {
    NotificationCenter::defaultCenter().removeObserver(categoriesChanged_);
}

// A group or category that came or went, or a name, an emoji or a category's group that changed.
void CategoriesController::changesArrived(const ChangeSet& changes) {
    // Only properties that the outline shows or places rows by are listed, so a change to another
    // property of a category causes no reload.
    static const QHash<QString, QSet<QString>> shown{
        {QString::fromLatin1(CategoryDL::kEntityName),
         {QStringLiteral("name"), QStringLiteral("emoji"), QStringLiteral("group")}},
        {QString::fromLatin1(CategoryGroup::kEntityName), {QStringLiteral("name")}},
    };
    if (ChangedEntities::touch(changes, shown))
        reloadData();
}

void CategoriesController::reloadData() {
    model_.reload();
}

void CategoriesController::handleCategoriesChange() {
    reloadData();
}

void CategoriesController::notifyCategoriesChanged() {
    CoreDataController::postRefreshViewsNotification(this);
}

void CategoriesController::addCategory() {
    // Saved at once under its free default name, so that nothing waits unsaved for the name edit.
    CategoryDL* category = CategoryDL::insertInContext(context_);
    // The identifier finds the new row after the reload, wherever its name sorts it.
    const ObjectID added = category->objectID();
    services_.save();
    reloadData();
    selectNewlyAddedObject(added);
    notifyCategoriesChanged();
}

void CategoriesController::addGroup() {
    CategoryGroup* group = CategoryGroup::insertInContext(context_);
    const ObjectID added = group->objectID();
    services_.save();
    reloadData();
    selectNewlyAddedObject(added);
    notifyCategoriesChanged();
}

void CategoriesController::selectNewlyAddedObject(const ObjectID& object) {
    // The row exists only after a reload that follows the insertion; before that the index is
    // invalid and nothing is requested.
    const QModelIndex row = model_.indexOf(object, CategoriesOutlineModel::NameColumn);
    if (row.isValid())
        emit selectRowRequested(row, true, QString());
}

bool CategoriesController::shouldEditTableColumn(const QModelIndex& index) {
    if (!(model_.flags(index) & Qt::ItemIsEditable))
        return false;
    // The flag lets the signal out once per emoji edit, even if this is asked again before the
    // edit ends.
    if (index.column() == CategoriesOutlineModel::EmojiColumn && !editingEmoji_) {
        editingEmoji_ = true;
        emit emojiEditingChanged(true);
    }
    return true;
}

void CategoriesController::editingEnded(const QModelIndex&) {
    // setObjectValue ends an emoji edit itself, so a second call for the same edit finds the flag
    // cleared and emits nothing.
    if (!editingEmoji_)
        return;
    editingEmoji_ = false;
    emit emojiEditingChanged(false);
}

bool CategoriesController::setObjectValue(const QModelIndex& index, const QVariant& value) {
    const ObjectID id = model_.objectIDAt(index);
    ManagedObject* object = context_.existingObject(id);
    if (object == nullptr)
        return false;
    // A null value becomes an empty but non-null text. The difference matters in refuseName, where
    // a null text would mean that there is no refused name to put back in the field.
    const QString text = value.isNull() ? QString("") : value.toString();
    if (index.column() == CategoriesOutlineModel::EmojiColumn) {
        auto* category = dynamic_cast<CategoryDL*>(object);
        if (category == nullptr)
            return false;
        // A cleared emoji is stored as a null string, not as an empty one.
        category->setEmoji(text.isEmpty() ? QString() : text);
        editingEnded(index);
        // The emoji has no part in the sort order, so the row is neither looked up nor selected
        // again. The model's own copy changes at the next reload, which changesArrived runs when
        // the feed reports "emoji".
        services_.save();
        notifyCategoriesChanged();
        return true;
    }
    if (auto* category = dynamic_cast<CategoryDL*>(object)) {
        std::optional<Error> refusal;
        // Only category names are checked; a group takes any text. A refusal that brings no error
        // gives an alert with an empty reason.
        if (!category->validateNameBeforeAssigning(text, &refusal)) {
            refuseName(id, text, refusal ? refusal->localizedDescription : QString());
            return false;
        }
        category->setName(text);
    } else if (auto* group = dynamic_cast<CategoryGroup*>(object)) {
        group->setName(text);
    } else {
        return false;
    }
    services_.save();
    reloadData();
    // The new name may have moved the row, as when "Zoo" becomes "Art", so the index passed in can
    // no longer be relied on.
    const QModelIndex row = model_.indexOf(id, CategoriesOutlineModel::NameColumn);
    if (row.isValid())
        emit selectRowRequested(row, false, QString());
    notifyCategoriesChanged();
    return true;
}

// The alert waits for the editor to close: the edit that brought the name is still ending.
void CategoriesController::refuseName(const ObjectID& object, const QString& candidate,
                                      const QString& reason) {
    // With this as the context object, the call is dropped if the controller is destroyed first.
    // The arguments are captured by value because the caller's references end before it runs.
    QTimer::singleShot(0, this, [this, object, candidate, reason] {
        services_.runAlert({reason, QString(), {QStringLiteral("OK")}, 0, false},
                           AlertStyle::ApplicationModal);
        // Looked up after the alert, since the row may have moved or gone while it was open.
        const QModelIndex row = model_.indexOf(object, CategoriesOutlineModel::NameColumn);
        if (row.isValid())
            emit selectRowRequested(row, true, candidate);
    });
}

void CategoriesController::deleteItem(const QModelIndex& index) {
    const ObjectID id = model_.objectIDAt(index);
    ManagedObject* object = id.isNull() ? nullptr : context_.existingObject(id);
    if (object == nullptr)
        return;
    if (auto* category = dynamic_cast<CategoryDL*>(object)) {
        // Checked before the question too, so that nobody is asked to confirm a deletion that
        // would then be refused.
        if (category->numberOfUses() > 0) {
            refuseDeletingUsedCategory();
            return;
        }
        const int answer = services_.runAlert(
            {QStringLiteral("Are you sure you want to delete this category?"),
             QStringLiteral("Deleting this category will also remove it from your existing budgets."),
             {QStringLiteral("Delete Category"), Alerts::kCancel},
             0,
             false},
            AlertStyle::Sheet);
        // Answer 0 is the first button, "Delete Category"; any other answer leaves the record
        // alone.
        if (answer != 0)
            return;
        // The question let other work run (a merge may have deleted it or given it a use meanwhile).
        category = CategoryDL::findByID(id, context_);
        if (category == nullptr)
            return;
        if (category->numberOfUses() > 0) {
            refuseDeletingUsedCategory();
            return;
        }
        context_.deleteObject(category);
    } else {
        context_.deleteObject(object);
    }
    services_.save();
    reloadData();
    notifyCategoriesChanged();
}

void CategoriesController::refuseDeletingUsedCategory() {
    services_.runAlert(
        {QStringLiteral("Cannot delete this category because it is still used by some transactions."),
         QStringLiteral("To delete this category, update all transactions using this category to use another "
                        "category."),
         {QStringLiteral("OK")},
         0,
         false},
        AlertStyle::ApplicationModal);
}

bool CategoriesController::acceptDrop(const QList<ObjectID>& categories, const ObjectID& group) {
    CategoryGroup* target = group.isNull() ? nullptr : CategoryGroup::findByID(group, context_);
    // A group that no longer exists refuses the drop. Without this test its null target would send
    // the categories to the top level.
    if (!group.isNull() && target == nullptr)
        return false;
    bool moved = false;
    for (const ObjectID& id : categories) {
        CategoryDL* category = CategoryDL::findByID(id, context_);
        // Categories that are gone or already in the target are passed over. If none is left to
        // move, the drop returns false without a save or a notification.
        if (category == nullptr || category->group() == target)
            continue;
        category->setGroup(target);
        moved = true;
    }
    if (!moved)
        return false;
    reloadData();
    services_.save();
    notifyCategoriesChanged();
    return true;
}
