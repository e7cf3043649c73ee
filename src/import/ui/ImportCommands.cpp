/*
 * Connects the import, reconcile and export menu commands to their sheets and controllers.
 * install() registers the commands by name; when one runs, of() finds or creates the single
 * ImportCommands object of the main window, and the matching method works on the account selected
 * in the sidebar, except for the import from another application, which opens without one. The two
 * import sheets are kept and shown again, the reconcile sheet is built anew each time, and an
 * export needs no lasting object.
 */
#include "import/ui/ImportCommands.h"

#include "import/ui/ExportController.h"
#include "import/ui/ImportController.h"
#include "import/ui/ImportFromAppController.h"
#include "import/ui/ImportFromAppSheet.h"
#include "import/ui/ImportSheet.h"
#include "import/ui/ReconcileController.h"
#include "import/ui/ReconcileSheet.h"
#include "model/Account.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/sidebar/SourceList.h"
#include "widgets/Alerts.h"

namespace {

// Gives null when something other than an account is selected, so callers test the result before
// they use it.
Account* selectedAccount(AppController& app) {
    const SidebarItem selected = app.selectedSourceListItem();
    return selected.kind == SidebarItem::Kind::Account
               ? Account::findByID(selected.objectID, *app.managedObjectContext())
               : nullptr;
}

// Without a main window the command does nothing, since of() needs the window to look up or attach
// its object.
void perform(void (ImportCommands::*command)()) {
    if (AppController* app = AppController::shared(); app && app->window())
        (ImportCommands::of(*app).*command)();
}

} // namespace

// The registered functions hold no object of their own. Each looks up the application when it
// runs, so registering does not depend on a window that is already open.
void ImportCommands::install() {
    MenuCommands::registerPerformer(QStringLiteral("importFromBank"),
                                    {[] { perform(&ImportCommands::importFromBank); }, {}});
    MenuCommands::registerPerformer(QStringLiteral("importFromApp"),
                                    {[] { perform(&ImportCommands::importFromApp); }, {}});
    MenuCommands::registerPerformer(QStringLiteral("reconcileAccount"),
                                    {[] { perform(&ImportCommands::reconcileAccount); }, {}});
    MenuCommands::registerPerformer(QStringLiteral("export"),
                                    {[] {
                                         if (AppController* app = AppController::shared())
                                             ImportCommands::of(*app).exportAccount(false);
                                     },
                                     {}});
    MenuCommands::registerPerformer(QStringLiteral("exportCSV"),
                                    {[] {
                                         // The breakdown report exports its own CSV (exportBreakdownCSV).
                                         if (AppController* app = AppController::shared())
                                             ImportCommands::of(*app).exportAccount(true);
                                     },
                                     {}});
}

ImportCommands& ImportCommands::of(AppController& app) {
    MainWindow* window = app.window();
    // The object is found by its name among the window's direct children. It must therefore be
    // given the window as parent below, or the next call would not find it and would create
    // another.
    if (auto* existing =
            window->findChild<ImportCommands*>(QStringLiteral("importCommands"), Qt::FindDirectChildrenOnly))
        return *existing;
    auto* commands = new ImportCommands(app);
    commands->setParent(window);
    return *commands;
}

ImportCommands::ImportCommands(AppController& app) : app_(app) {
    // Must stay the same text as the one of() searches for.
    setObjectName(QStringLiteral("importCommands"));
}

// The sheets are the window's children and go with it; the controllers they show go after them.
ImportCommands::~ImportCommands() {
    // Members are destroyed after this body has run, so the sheets are gone before the controllers
    // they refer to.
    delete importSheet_.data();
    delete importFromAppSheet_.data();
    delete reconcileSheet_.data();
}

void ImportCommands::importFromBank() {
    // Saved before the selection is looked at, so pending changes are stored even when no account
    // is selected and nothing opens.
    app_.save();
    Account* account = selectedAccount(app_);
    if (!account)
        return;
    // The controller and its sheet are built together on first use and serve later imports too;
    // the account is passed anew at each showing.
    if (!importSheet_) {
        AppController& app = app_;
        // The alert function reads importSheet_ only when an alert is shown. At this point the
        // sheet does not exist yet, because it needs the finished controller.
        importController_ = std::make_unique<ImportController>(
            *app.managedObjectContext(),
            ImportController::Services{
                [&app] { app.save(); },
                [this](const AlertRequest& request) { return Alerts::run(request, importSheet_); },
                [](const QString& event, const QVariantMap& properties) {
                    AppController::mixpanelTrack(event, properties);
                },
                [&app](const ObjectID& id) {
                    if (app.window())
                        app.window()->sourceList()->selectItem(SidebarItem{SidebarItem::Kind::Account, id});
                }});
        importSheet_ = new ImportSheet(*importController_, app.window());
    }
    importSheet_->showImportSheetForAccount(account);
}

void ImportCommands::importFromApp() {
    app_.save();
    if (!importFromAppSheet_) {
        AppController& app = app_;
        // Beyond what the bank import gets, this controller can ask which account is selected and
        // can end the process with a status.
        importFromAppController_ = std::make_unique<ImportFromAppController>(
            *app.managedObjectContext(),
            ImportFromAppController::Services{
                [&app] { app.save(); },
                [this](const AlertRequest& request) {
                    // An alert may come while the sheet is not on screen; it then belongs to the
                    // main window. The cast gives both branches of the choice the same pointer
                    // type.
                    QWidget* parent = importFromAppSheet_ && importFromAppSheet_->isVisible()
                                          ? static_cast<QWidget*>(importFromAppSheet_)
                                          : app_.window();
                    return Alerts::run(request, parent);
                },
                [](const QString& event, const QVariantMap& properties) {
                    AppController::mixpanelTrack(event, properties);
                },
                [&app] {
                    const SidebarItem selected = app.selectedSourceListItem();
                    // An empty ObjectID stands for no account selected.
                    return selected.kind == SidebarItem::Kind::Account ? selected.objectID : ObjectID();
                },
                [&app](const ObjectID& id) {
                    if (app.window())
                        app.window()->sourceList()->selectItem(SidebarItem{SidebarItem::Kind::Account, id});
                },
                [](int status) { AppController::exitProcess(status); }});
        importFromAppSheet_ = new ImportFromAppSheet(*importFromAppController_, app.window());
    }
    importFromAppSheet_->showSheetOnWindow();
}

void ImportCommands::reconcileAccount() {
    Account* account = selectedAccount(app_);
    if (!account)
        return;
    // A new sheet for every opening, as the account it compares may differ.
    delete reconcileSheet_.data();
    AppController& app = app_;
    // The assignment destroys the previous controller. The old sheet refers to it, which is why
    // the sheet is deleted first.
    reconcileController_ = std::make_unique<ReconcileController>(
        *app.managedObjectContext(),
        ReconcileController::Services{
            [&app] { app.save(); },
            [this](const AlertRequest& request) { return Alerts::run(request, reconcileSheet_); },
            [](const QString& event, const QVariantMap& properties) {
                AppController::mixpanelTrack(event, properties);
            }});
    reconcileSheet_ = new ReconcileSheet(*reconcileController_, app.window());
    reconcileSheet_->showForAccount(account);
}

void ImportCommands::exportAccount(bool csv) {
    Account* account = selectedAccount(app_);
    // While the search view is showing, nothing is exported, even if an account is still selected
    // in the sidebar.
    if (!account || app_.isShowingSearchView())
        return;
    app_.save();
    // A local object is enough, because confirm() asks for the file and writes it before it
    // returns. Its result is not needed here: a failed write has already been told in an alert,
    // and a cancelled one needs no answer.
    ExportController exporter(
        [this](const AlertRequest& request) { return Alerts::run(request, app_.window()); }, app_.window());
    exporter.setAccount(account);
    exporter.setIsCSV(csv);
    exporter.confirm();
}
