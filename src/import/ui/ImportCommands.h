#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class AppController;
class ExportController;
class ImportController;
class ImportFromAppController;
class ImportFromAppSheet;
class ImportSheet;
class ReconcileController;
class ReconcileSheet;

// The menu commands and the toolbar item of importing and exporting: Import from Bank File (the toolbar's
// import item too), Import from App, Reconcile Account, Export as QIF and Export as CSV (the breakdown
// report's own export while it is shown). The sheets and their controllers are made on first use and
// kept with the main window for the rest of the run.
class ImportCommands : public QObject {
    Q_OBJECT
public:
    // Registers the commands with the shell; the executable and the tests call it before start-up.
    static void install();
    // The commands' state for the application's main window, made on first use.
    static ImportCommands& of(AppController& app);

    explicit ImportCommands(AppController& app);
    ~ImportCommands() override;

    void importFromBank();
    void importFromApp();
    void reconcileAccount();
    void exportAccount(bool csv);

private:
    AppController& app_;
    std::unique_ptr<ImportController> importController_;
    QPointer<ImportSheet> importSheet_;
    std::unique_ptr<ImportFromAppController> importFromAppController_;
    QPointer<ImportFromAppSheet> importFromAppSheet_;
    std::unique_ptr<ReconcileController> reconcileController_;
    QPointer<ReconcileSheet> reconcileSheet_;
};
