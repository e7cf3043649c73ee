#include "shell/GoToMenu.h"

#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"

#include <utility>

namespace {
bool standsForScreen(SidebarNode::Kind kind) {
    using Kind = SidebarNode::Kind;
    return kind == Kind::AllAccounts || kind == Kind::Account || kind == Kind::Scheduled ||
           kind == Kind::Breakdown || kind == Kind::Trends || kind == Kind::Budget;
}
} // namespace

GoToMenu::GoToMenu(SourceList& sidebar, QWidget* parent)
    : QMenu(QStringLiteral("&Go To"), parent), sidebar_(sidebar) {
    setObjectName(QStringLiteral("goToMenu"));
    connect(this, &QMenu::aboutToShow, this, &GoToMenu::rebuild);
    connect(&sidebar, &SourceList::sidebarModelChanged, this, [this] { follow(sidebar_.sidebarModel()); });
    follow(sidebar.sidebarModel());
}

void GoToMenu::follow(SidebarModel* model) {
    if (followed_)
        disconnect(followed_, nullptr, this, nullptr);
    followed_ = model;
    if (model) {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, &GoToMenu::scheduleRebuild);
        connect(model, &QAbstractItemModel::rowsMoved, this, &GoToMenu::scheduleRebuild);
        connect(model, &QAbstractItemModel::modelReset, this, &GoToMenu::scheduleRebuild);
        connect(model, &QAbstractItemModel::dataChanged, this, &GoToMenu::scheduleRebuild);
        connect(model, &SidebarModel::reloaded, this, &GoToMenu::scheduleRebuild);
    }
    rebuild();
}

void GoToMenu::scheduleRebuild() {
    if (std::exchange(scheduled_, true))
        return;
    QMetaObject::invokeMethod(this, &GoToMenu::rebuild, Qt::QueuedConnection);
}

void GoToMenu::rebuild() {
    scheduled_ = false;
    // Not under the pointer of a person choosing; it is built again as it next opens.
    if (isVisible())
        return;
    clear();
    const SidebarModel* model = followed_;
    if (model == nullptr)
        return;
    int number = 0;
    for (int group = 0; group < model->rowCount(); ++group) {
        const QModelIndex header = model->index(group, 0);
        for (int row = 0; row < model->rowCount(header); ++row) {
            const SidebarNode* node = model->nodeAt(model->index(row, 0, header));
            if (node == nullptr || !standsForScreen(node->kind))
                continue;
            // Names are the person's own text: an "&" in one is a letter, not a mnemonic.
            QString title = node->title;
            QAction* item = addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
            if (++number <= 9)
                item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number)));
            const SidebarNode::Kind kind = node->kind;
            const ObjectID id = node->objectID;
            connect(item, &QAction::triggered, this, [this, kind, id] { sidebar_.selectItem(kind, id); });
        }
    }
}
