#pragma once

#include <QString>
#include <QStringList>

class AppController;
class Budget;
class ObjectContext;

// The developers' commands of the debug menu: dumps, checks, identifiers and the sample-data tools. They
// ask for no confirmation and report through the log and alerts. The menu exists only in builds made with
// the developer switch (AppController::isDebug()); a person never sees these commands.
class DeveloperCommands {
public:
    // The budget figures' categories, in the order they are reported.
    static const QStringList& trackedCategoryNames();
    static inline const QString kIncomeCategoryName = QStringLiteral("DL: Sales");

    explicit DeveloperCommands(AppController& app) : app_(app) {}

    // Writes every record as text into the application's own folder (see CoreDataController::dumpDatabase).
    void dumpDatabase();
    void dumpBudgetData();
    void validateAllTransactions();
    void printDatabaseID();
    void printSelectedAccount();
    void updateDateOnSampleData();
    void generateFakeData();
    void showNotice();
    // The accounts-found sheet of a bank link, on the main window, with one made-up account of a US bank,
    // so that the link's last steps can be tried without a bank.
    void debugAddFlow();

    // The text of the budget figures' alert, or empty when a tracked category is missing.
    static QString budgetFigures(const Budget& budget, ObjectContext& context);

private:
    AppController& app_;
};
