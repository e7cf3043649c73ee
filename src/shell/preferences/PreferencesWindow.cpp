#include "shell/preferences/PreferencesWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QHash<QString, PreferencesWindow::PaneMaker>& makers() {
    static QHash<QString, PreferencesWindow::PaneMaker> registry;
    return registry;
}
QPointer<PreferencesWindow> sharedWindow;
} // namespace

const QStringList& PreferencesWindow::paneOrder() {
    static const QStringList order{kCategoriesPane, kBankSyncPane, kCurrenciesPane,
                                   kICloudPane,     kSecurityPane, kAdvancedPane};
    return order;
}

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
    if (!sharedWindow)
        sharedWindow = new PreferencesWindow(parent);
    return *sharedWindow;
}

void PreferencesWindow::resetShared() {
    delete sharedWindow.data();
}

PreferencesWindow::PreferencesWindow(QWidget* parent)
    : QDialog(parent), buttons_(new QToolBar(this)), stack_(new QStackedWidget(this)),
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
    layout->addWidget(stack_, 1);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::installPanes() {
    installed_ = true;
    for (const QString& identifier : paneOrder()) {
        const PaneMaker maker = makers().value(identifier);
        std::unique_ptr<PreferencePane> pane = maker ? maker() : nullptr;
        if (!pane)
            continue;
        const int index = stack_->addWidget(pane->view());
        QAction* button = buttons_->addAction(pane->image(), pane->title());
        button->setObjectName(pane->identifier());
        button->setCheckable(true);
        group_->addAction(button);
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
    stack_->setCurrentIndex(index);
    group_->actions().at(index)->setChecked(true);
    setWindowTitle(panes_[size_t(index)]->title());
    fitToCurrentPane();
}

void PreferencesWindow::fitToCurrentPane() {
    // The stack would otherwise ask for the room of its largest pane.
    for (int each = 0; each < stack_->count(); ++each)
        stack_->widget(each)->setSizePolicy(QSizePolicy::Preferred, each == stack_->currentIndex()
                                                                        ? QSizePolicy::Preferred
                                                                        : QSizePolicy::Ignored);
    if (QWidget* shown = stack_->currentWidget())
        shown->updateGeometry();
    stack_->updateGeometry();
    if (layout())
        layout()->activate();
    adjustSize();
}

QStringList PreferencesWindow::paneIdentifiers() const {
    QStringList identifiers;
    for (const auto& pane : panes_)
        identifiers.append(pane->identifier());
    return identifiers;
}

QString PreferencesWindow::currentPane() const {
    const int index = stack_->currentIndex();
    return index >= 0 && index < int(panes_.size()) ? panes_[size_t(index)]->identifier() : QString();
}

PreferencePane* PreferencesWindow::pane(const QString& identifier) const {
    for (const auto& pane : panes_)
        if (pane->identifier() == identifier)
            return pane.get();
    return nullptr;
}
