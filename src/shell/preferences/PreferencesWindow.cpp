/*
 * Keeps a table of pane makers by identifier and the one window that turns them into panes. Makers
 * have to be registered before the window first opens, because installPanes runs once per window
 * and skips an identifier without a maker. From then on a pane's position in panes_ is the index
 * that its button's action and currentIndex_ share. A click on a button and a request by
 * identifier both end in switchTo, which shows one view, hides the others and fits the window.
 */
#include "shell/preferences/PreferencesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The table lives inside the function so that it exists at the first call, even one made while
// other static objects are still being initialised.
QHash<QString, PreferencesWindow::PaneMaker>& makers() {
    static QHash<QString, PreferencesWindow::PaneMaker> registry;
    return registry;
}
// Becomes null by itself when the window is deleted, by its parent or by resetShared, so shared()
// then makes a new one.
QPointer<PreferencesWindow> sharedWindow;

} // namespace

const QStringList& PreferencesWindow::paneOrder() {
    static const QStringList order{kCategoriesPane, kBankSyncPane, kCurrenciesPane,
                                   kICloudPane,     kSecurityPane, kAdvancedPane};
    return order;
}

// A second maker for the same identifier replaces the first. A window that has already made its
// panes keeps them.
void PreferencesWindow::registerPane(const QString& identifier, PaneMaker maker) {
    makers().insert(identifier, std::move(maker));
}

void PreferencesWindow::unregisterPane(const QString& identifier) {
    makers().remove(identifier);
}

bool PreferencesWindow::hasPane(const QString& identifier) {
    return makers().contains(identifier);
}

bool PreferencesWindow::hasPanes() {
    return !makers().isEmpty();
}

PreferencesWindow& PreferencesWindow::shared(QWidget* parent) {
    // The parent counts only when the window is made; later calls ignore theirs.
    if (!sharedWindow)
        sharedWindow = new PreferencesWindow(parent);
    return *sharedWindow;
}

void PreferencesWindow::resetShared() {
    delete sharedWindow.data();
}

PreferencesWindow::PreferencesWindow(QWidget* parent)
    : QDialog(parent), buttons_(new QToolBar(this)), panesArea_(new QWidget(this)),
      group_(new QActionGroup(this)) {
    setObjectName(QStringLiteral("preferencesWindow"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(false);
    buttons_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    buttons_->setMovable(false);
    group_->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons_);
    // The panes lie in a plain column of which only the shown one is visible: the window's layout then asks
    // for that pane's room alone (a stacked layout would ask for the largest pane's, its height for a width
    // above all), so the window fits the pane shown, smaller as well as larger.
    auto* panes = new QVBoxLayout(panesArea_);
    panes->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panesArea_, 1);
}

// panes_ is destroyed before the QDialog base deletes the child widgets, so a pane can still
// delete its own view here.
PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::installPanes() {
    installed_ = true;
    for (const QString& identifier : paneOrder()) {
        // An unknown identifier gives an empty function, which tests false.
        const PaneMaker maker = makers().value(identifier);
        std::unique_ptr<PreferencePane> pane = maker ? maker() : nullptr;
        if (!pane)
            continue;
        // Taken before the push_back, so it is the position the pane will get. Skipped panes use
        // up no number: with only iCloud, Security and Advanced registered they get 0, 1 and 2.
        const int index = int(panes_.size());
        pane->view()->setParent(panesArea_);
        pane->view()->hide();
        panesArea_->layout()->addWidget(pane->view());
        QAction* button = buttons_->addAction(pane->image(), pane->title());
        button->setObjectName(pane->identifier());
        button->setCheckable(true);
        group_->addAction(button);
        // setChecked in switchTo does not emit triggered, so a switch made in code does not come
        // back here.
        connect(button, &QAction::triggered, this, [this, index] { switchTo(index); });
        panes_.push_back(std::move(pane));
    }
    if (!panes_.empty())
        switchTo(0);
}

void PreferencesWindow::showPreferences(const QString& identifier) {
    if (!installed_)
        installPanes();
    else if (PreferencePane* categories = pane(kCategoriesPane))
        categories->reloadData();
    // An empty or unknown identifier matches no pane, which leaves the last one shown.
    for (size_t index = 0; index < panes_.size(); ++index)
        if (panes_[index]->identifier() == identifier)
            switchTo(int(index));
    show();
    raise();
    activateWindow();
}

void PreferencesWindow::switchTo(int index) {
    if (index < 0 || index >= int(panes_.size()))
        return;
    currentIndex_ = index;
    for (size_t each = 0; each < panes_.size(); ++each)
        panes_[each]->view()->setVisible(int(each) == index);
    // The group lists its actions in the order they were added, the same as panes_. A click has
    // checked the button already; a call from showPreferences has not.
    group_->actions().at(index)->setChecked(true);
    setWindowTitle(panes_[size_t(index)]->title());
    fitToCurrentPane();
}

// Cached size hints are dropped first, since sizeHint() could otherwise still answer for the
// earlier content.
void PreferencesWindow::fitToCurrentPane() {
    if (currentIndex_ >= 0)
        panes_[size_t(currentIndex_)]->view()->updateGeometry();
    panesArea_->updateGeometry();
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    resize(sizeHint());
}

// Null for a pane that was skipped, and for every pane before the first opening. The window keeps
// ownership.
PreferencePane* PreferencesWindow::pane(const QString& identifier) const {
    for (const auto& pane : panes_)
        if (pane->identifier() == identifier)
            return pane.get();
    return nullptr;
}
