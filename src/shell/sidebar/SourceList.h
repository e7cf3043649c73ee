#pragma once

#include "shell/SidebarItem.h"
#include "shell/sidebar/SidebarNode.h"

#include <QTreeView>

#include <functional>

class ObjectContext;
class SidebarDelegate;
class SidebarModel;
class SourceListController;

// The sidebar's view: every group expanded for good, no disclosure marks, no keyboard focus. It tells
// which row the person selected (selectionChangedTo), keeps the selection across reloads (the model moves
// rows rather than resetting), and falls back to All Accounts when the selected row goes away. Rows are
// dragged and dropped through the model; a drag from outside this application is refused here, before
// the model sees it. Right-clicking an account or a budget selects it and shows the actions the owner
// gives for it.
class SourceList : public QTreeView {
    Q_OBJECT
public:
    explicit SourceList(QWidget* parent = nullptr);
    ~SourceList() override;

    // Lists the records of the context (the application's main context): makes the model and the
    // controller that ties the sidebar to the application, and selects nothing yet.
    void setContext(ObjectContext* context);
    void setSidebarModel(SidebarModel* model);
    // The width that shows every row's title and balance whole, frame included.
    int widthToShowAll() const;
    SourceListController* controller() const { return controller_; }
    SidebarModel* sidebarModel() const { return model_; }
    SidebarDelegate* sidebarDelegate() const { return delegate_; }

    // The selected row's node, or nothing.
    const SidebarNode* selectedNode() const;
    // Selects the row of the item; selecting the row already selected tells selectionChangedTo again, so
    // its screen is shown again. False (and nothing changes) when the item has no row.
    bool selectItem(SidebarNode::Kind kind, const ObjectID& id = ObjectID());
    // Tells selectionChangedTo for the selected row once more.
    void triggerSelectionDidChange();

    // The same by the item the application knows.
    static SidebarItem itemFor(const SidebarNode& node);
    SidebarItem selectedSourceListItem() const;
    bool selectItem(const SidebarItem& item);
    // Rows and figures read again; the selected row stays selected and its screen is not rebuilt.
    void reloadData();

    // The actions of the context menu of an account or a budget row (their targets act on the selection);
    // the list takes them over and deletes them when the menu closes.
    using ContextActions = std::function<QList<QAction*>(const SidebarNode& node)>;
    void setContextActions(ContextActions actions) { contextActions_ = std::move(actions); }

signals:
    // Rows came, went or changed their text: the width that shows them all may be another.
    void contentWidthMayHaveChanged();
    // setSidebarModel gave the list its model.
    void sidebarModelChanged();
    // The person (or selectItem) chose a row that stands for a screen.
    void nodeSelected(const SidebarNode& node);
    void selectionChangedTo(const SidebarItem& item);

protected:
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void selectionDidChange();
    void afterReload();
    // The action the row under the drop takes (the drag's data and position tell).
    Qt::DropAction dropActionFor(const QDropEvent& event) const;

    SidebarModel* model_ = nullptr;
    SourceListController* controller_ = nullptr;
    SidebarDelegate* delegate_ = nullptr;
    ContextActions contextActions_;
    SidebarNode lastSelected_;
    bool hadSelection_ = false;
    bool selectionLost_ = false;
};
