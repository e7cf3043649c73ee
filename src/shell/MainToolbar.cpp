#include "shell/MainToolbar.h"

#include "platform/foundation/Assert.h"
#include "reports/trends/LegendButton.h"
#include "shell/CommandRouter.h"
#include "transactions/SearchTitleView.h"
#include "widgets/NamedImages.h"
#include "widgets/SegmentedControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace {
constexpr int kSearchFieldWidth = 161;
constexpr int kSearchPauseMs = 300;
constexpr int kButtonHeight = 32;
// The property of an item that holds the command it gives.
constexpr const char* kCommandProperty = "toolbarCommand";

// Our own image, drawn in the palette's colours; the desktop theme's icon for the same idea should ours be
// missing.
QIcon toolbarImage(const QString& name, const QString& themeFallback) {
    if (NamedImages::exists(name))
        return NamedImages::templateIcon(name);
    return QIcon::fromTheme(themeFallback);
}
} // namespace

QString MainToolbar::commandOf(const QAction* item) {
    return item ? item->property(kCommandProperty).toString() : QString();
}

MainToolbar::MainToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("mainToolbar"));
    setWindowTitle(QStringLiteral("Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The same height for every set, also for the empty one.
    setMinimumHeight(kButtonHeight + 2 * style()->pixelMetric(QStyle::PM_ToolBarItemMargin) +
                     2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) + 4);

    leftSpace_ = new QWidget(this);
    leftSpace_->setObjectName(QStringLiteral("leftSpace"));
    leftSpace_->setFixedSize(0, 0);
    leftSpaceItem_ = widgetItem(kTransactionSpace, leftSpace_);
    addAction(leftSpaceItem_);

    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    // The clear button shows only while the field has text, and its image is a lookup in the desktop's
    // icon theme that costs the window's start several milliseconds: it is made with the first text.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.isEmpty() && !searchField_->isClearButtonEnabled())
            searchField_->setClearButtonEnabled(true);
    });
    searchField_->setFixedWidth(kSearchFieldWidth);
    // Focus comes by a click or the Find command, never by itself when the window opens.
    searchField_->setFocusPolicy(Qt::ClickFocus);
    searchFieldItem_ = widgetItem(kSearch, searchField_);
    searchPause_ = new QTimer(this);
    searchPause_->setSingleShot(true);
    searchPause_->setInterval(kSearchPauseMs);
    connect(searchField_, &QLineEdit::textEdited, searchPause_, qOverload<>(&QTimer::start));
    connect(searchPause_, &QTimer::timeout, this, [this] { emit searchRequested(searchField_->text()); });
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        searchPause_->stop();
        emit searchRequested(searchField_->text());
    });

    // Escape in the field ends the search, as the field's clear button does.
    auto* endSearch = new QAction(searchField_);
    endSearch->setShortcut(Qt::Key_Escape);
    endSearch->setShortcutContext(Qt::WidgetShortcut);
    searchField_->addAction(endSearch);
    connect(endSearch, &QAction::triggered, this, [this] {
        searchPause_->stop();
        searchField_->clear();
        emit searchRequested(QString());
    });

    searchTitleView_ = new SearchTitleView(this);
    searchTitleItem_ = widgetItem(kSearchTitle, searchTitleView_);
}

QWidgetAction* MainToolbar::widgetItem(const QString& identifier, QWidget* view) {
    auto* item = new QWidgetAction(this);
    item->setObjectName(identifier);
    item->setDefaultWidget(view);
    return item;
}

void MainToolbar::givesCommand(QAction* item, const QString& command) {
    item->setProperty(kCommandProperty, command);
    connect(item, &QAction::triggered, this, [this, command] {
        if (CommandRouter* router = CommandRouter::of(window()))
            router->perform(command);
    });
}

QAction* MainToolbar::imageButton(const QString& identifier, const QString& image,
                                  const QString& themeFallback, const QString& label, const QString& command,
                                  int width) {
    auto* item = new QAction(this);
    item->setObjectName(identifier);
    item->setText(label);
    item->setToolTip(label);
    item->setIcon(toolbarImage(image, themeFallback));
    item->setProperty("buttonWidth", width);
    givesCommand(item, command);
    return item;
}

QAction* MainToolbar::makeItem(const QString& identifier) {
    auto themed = [this](const QString& id, const QString& image, const QString& label,
                         const QString& command, const QString& theme,
                         int width = 39) { return imageButton(id, image, theme, label, command, width); };
    if (identifier == kFlexibleSpace) {
        auto* space = new QWidget(this);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return widgetItem(identifier, space);
    }
    if (identifier == kTransactionAdd)
        return themed(identifier, "ButtonNewTransaction", "New Transaction", "newTransaction", "list-add");
    if (identifier == kTransactionTransfer)
        return themed(identifier, "ButtonTransfer", "Transfer", "transfer", "go-jump");
    if (identifier == kTransactionBankSync)
        return bankSyncButton_ =
                   themed(identifier, "ButtonBankSync", "Bank Sync", "showLinkSheet", "view-refresh");
    if (identifier == kTransactionImport)
        return importButton_ =
                   themed(identifier, "ButtonImport", "Import", "importFromBank", "document-import");
    if (identifier == kTransactionSetting)
        return settingsButton_ =
                   themed(identifier, "ButtonSettings", "Edit Account", "editAccount", "document-properties");
    if (identifier == kScheduledAdd)
        return themed(identifier, "ButtonNewTransaction", "New Scheduled Transaction", "addScheduled",
                      "list-add");
    if (identifier == kScheduledSkip)
        return skipButton_ =
                   themed(identifier, "ButtonScheduledSkip", "Skip", "skipScheduled", "media-skip-forward");
    if (identifier == kBreakdownStepperLeft)
        return themed(identifier, "ButtonLeft", "Previous", "breakdowShowPrevious", "go-previous", 26);
    if (identifier == kBreakdownStepperRight)
        return themed(identifier, "ButtonRight", "Next", "breakdownShowNext", "go-next", 26);
    if (identifier == kBudgetSetting)
        return themed(identifier, "ButtonSettings", "Budget Settings", "editBudget", "document-properties");
    if (identifier == kBudgetAddCategory)
        return themed(identifier, "ButtonManageCategory", "Manage Categories",
                      "showCategoriesPreferencePanel", "view-list-tree");
    if (identifier == kBudgetNextBudget) {
        auto* item = new QAction(QStringLiteral("Budget for Next Period"), this);
        item->setObjectName(identifier);
        givesCommand(item, QStringLiteral("createBudgetForNextPeriod"));
        return item;
    }
    if (identifier == kTrendsChooser) {
        // The trends screen fills the legend button with its series' labels and takes its clicks.
        auto* button = new LegendButton(this);
        button->setObjectName(QStringLiteral("legendButton"));
        QWidgetAction* item = widgetItem(identifier, button);
        legendButtonItem_ = item;
        return item;
    }
    if (identifier == kBreakdownDatePicker) {
        // A pull-down button whose menu the breakdown screen fills with its periods.
        auto* picker = new QToolButton(this);
        picker->setObjectName(QStringLiteral("breakdownDatePicker"));
        picker->setPopupMode(QToolButton::InstantPopup);
        picker->setToolButtonStyle(Qt::ToolButtonTextOnly);
        picker->setMenu(new QMenu(picker));
        breakdownDatePicker_ = picker;
        QWidgetAction* item = widgetItem(identifier, picker);
        breakdownDatePickerToolbarItem_ = item;
        return item;
    }
    if (identifier == kBreakdownSegmentedControl || identifier == kBudgetSegmentedControl) {
        const bool breakdown = identifier == kBreakdownSegmentedControl;
        auto* control = new SegmentedControl(2, this);
        QWidgetAction* item = widgetItem(identifier, control);
        // The screen reads the segment chosen from the control itself.
        givesCommand(item, breakdown ? QStringLiteral("breakdownSegmentedControlChanged")
                                     : QStringLiteral("budgetSegmentedControlChanged"));
        connect(control, &SegmentedControl::selectionChanged, item, &QAction::trigger);
        if (breakdown) {
            breakdownSegmentedControl_ = control;
            breakdownSegmentedControlItem_ = item;
        } else {
            budgetSegmentedControl_ = control;
            budgetSegmentedControlItem_ = item;
        }
        return item;
    }
    const QByteArray message = QStringLiteral("Unknown item identifier %1").arg(identifier).toUtf8();
    DL_ASSERT(false, message.constData());
    return nullptr;
}

QStringList MainToolbar::itemIdentifiers() const {
    QStringList identifiers;
    for (const QAction* action : actions())
        identifiers.append(action->objectName());
    return identifiers;
}

QAction* MainToolbar::item(const QString& identifier) const {
    for (QAction* action : actions())
        if (action->objectName() == identifier)
            return action;
    return nullptr;
}

void MainToolbar::removeItemAt(int index) {
    QAction* action = actions().at(index);
    removeAction(action);
    if (action == searchFieldItem_) {
        // Out of the toolbar the field forgets its text, as a field made anew would.
        searchPause_->stop();
        searchField_->clear();
        return;
    }
    if (action == searchTitleItem_)
        return;
    forgetReferencesTo(action);
    // Later: the item may be the one whose command asked for this switch.
    action->deleteLater();
}

void MainToolbar::forgetReferencesTo(QAction* item) {
    for (QPointer<QAction>* reference :
         {&bankSyncButton_, &importButton_, &settingsButton_, &skipButton_, &legendButtonItem_,
          &breakdownDatePickerToolbarItem_, &breakdownSegmentedControlItem_, &budgetSegmentedControlItem_})
        if (*reference == item)
            *reference = nullptr;
    auto* widgetItem = qobject_cast<QWidgetAction*>(item);
    QWidget* view = widgetItem ? widgetItem->defaultWidget() : nullptr;
    if (view && view == breakdownDatePicker_)
        breakdownDatePicker_ = nullptr;
    if (view && view == breakdownSegmentedControl_)
        breakdownSegmentedControl_ = nullptr;
    if (view && view == budgetSegmentedControl_)
        budgetSegmentedControl_ = nullptr;
}

void MainToolbar::insertItem(int index, QAction* item) {
    const QList<QAction*> current = actions();
    insertAction(index < current.size() ? current.at(index) : nullptr, item);
    auto* button = qobject_cast<QToolButton*>(widgetForAction(item));
    if (!button || !item->property("buttonWidth").isValid())
        return;
    // Without an image (neither ours nor the desktop theme's) the button shows its whole title.
    if (item->icon().isNull()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFixedHeight(kButtonHeight);
    } else {
        button->setFixedSize(item->property("buttonWidth").toInt(), kButtonHeight);
    }
}

void MainToolbar::switchToToolbarItems(const QStringList& identifiers) {
    const bool searchWasShown = item(kSearchTitle) != nullptr;
    const bool keepSearchField = searchWasShown && identifiers.contains(kSearch) && item(kSearch) != nullptr;
    const int keep = keepSearchField ? 2 : 1;
    while (actions().size() > keep)
        removeItemAt(1);
    for (auto identifier = identifiers.rbegin(); identifier != identifiers.rend(); ++identifier) {
        if (*identifier == kSearch) {
            if (!keepSearchField)
                insertItem(1, searchFieldItem_);
            continue;
        }
        insertItem(1, *identifier == kSearchTitle ? searchTitleItem_ : makeItem(*identifier));
    }
}

void MainToolbar::showSearchToolbar(const QStringList& searchSet) {
    if (item(kSearch) == nullptr) {
        switchToToolbarItems(QStringList(searchSet) << kSearch);
        return;
    }
    // The search field is the last item; everything between it and the first goes.
    while (actions().size() > 2)
        removeItemAt(1);
    if (actions().last() != searchFieldItem_) {
        removeItemAt(1);
        insertItem(1, searchFieldItem_);
    }
    for (auto identifier = searchSet.rbegin(); identifier != searchSet.rend(); ++identifier)
        insertItem(1, *identifier == kSearchTitle ? searchTitleItem_ : makeItem(*identifier));
}

void MainToolbar::setSidebarWidth(int sidebarWidth) {
    int margin = 0;
    if (layout()) {
        const QMargins margins = layout()->contentsMargins();
        margin = margins.left() + layout()->spacing();
    }
    leftSpace_->setFixedSize(std::max(0, sidebarWidth - margin), 0);
}

LegendButton* MainToolbar::legendButton() const {
    auto* item = qobject_cast<QWidgetAction*>(legendButtonItem_.data());
    return item ? qobject_cast<LegendButton*>(item->defaultWidget()) : nullptr;
}
