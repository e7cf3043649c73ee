#include "shell/developer/DeveloperCommands.h"

#include "shell/AccountScreen.h"

#include "import/banksync/AccountHash.h"
#include "import/banksync/ui/FinishLinkController.h"
#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "shell/AccountScreen.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/developer/FakeDataGenerator.h"
#include "shell/developer/SampleData.h"
#include "shell/prompts/NoticeWindowController.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"
#include "widgets/Sheets.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

namespace {

constexpr int kFakeDataMonths = 120;

void alert(AppController& app, const QString& message, const QString& detail = QString()) {
    Alerts::run({message, detail, {}, 0, false}, app.window());
}

// The category's amount over the budget's period; zero when it has none.
Decimal actualFor(const CategoryDL& category, const Budget& budget) {
    return category.amountFromDate(budget.startDate(), budget.endDate()).value_or(Decimal());
}

} // namespace

const QStringList& DeveloperCommands::trackedCategoryNames() {
    static const QStringList names{"Rent",
                                   "Interest",
                                   "Dining Out",
                                   "Groceries",
                                   "St. Vincent's",
                                   "DL: Training",
                                   "DL: Software & Service",
                                   "Gas"};
    return names;
}

void DeveloperCommands::dumpDatabase() {
    if (!app_.coreDataController().dumpDatabase())
        alert(app_, QStringLiteral("Dump failed."));
}

QString DeveloperCommands::budgetFigures(const Budget& budget, ObjectContext& context) {
    for (const QString& name : trackedCategoryNames())
        if (!CategoryDL::findByName(name, context)) {
            qInfo().noquote() << QStringLiteral("! Tracked category: %1 not found").arg(name);
            return QString();
        }
    bool foundIncome = false;
    QString lines;
    Decimal everythingElse;
    for (CategoryDL* category : CategoryDL::allInContext(context)) {
        if (category->name() == kIncomeCategoryName)
            foundIncome = true;
        else if (trackedCategoryNames().contains(category->name()))
            lines +=
                QStringLiteral("%1: %2\n").arg(category->name(), actualFor(*category, budget).toString());
        else
            everythingElse = everythingElse + actualFor(*category, budget);
    }
    if (!foundIncome) {
        qInfo().noquote() << "Income category not found";
        return QString();
    }
    return lines + QStringLiteral("Everything Else: %1\n").arg(everythingElse.toString());
}

void DeveloperCommands::dumpBudgetData() {
    const SidebarItem selected = app_.selectedSourceListItem();
    if (selected.kind != SidebarItem::Kind::Budget)
        return;
    ObjectContext& context = *app_.managedObjectContext();
    Budget* budget = Budget::findByID(selected.objectID, context);
    if (!budget)
        return;
    const QString figures = budgetFigures(*budget, context);
    if (!figures.isEmpty())
        alert(app_, QStringLiteral("[%1] Actuals\n").arg(budget->name()), figures);
}

void DeveloperCommands::validateAllTransactions() {
    for (Transaction* transaction : Transaction::allInContext(*app_.managedObjectContext())) {
        std::optional<Error> error;
        const bool valid = transaction->validateForUpdate(error);
        DL_ASSERT(valid, "Validation failed");
        qInfo().noquote() << "Validated a transaction.";
    }
}

void DeveloperCommands::printDatabaseID() {
    alert(app_, QStringLiteral("Your Tovalinder Database ID is:"),
          Global::sharedInstanceInContext(*app_.managedObjectContext())->databaseID());
}

void DeveloperCommands::printSelectedAccount() {
    const SidebarItem selected = app_.selectedSourceListItem();
    if (selected.kind != SidebarItem::Kind::Account)
        return;
    if (Account* account = Account::findByID(selected.objectID, *app_.managedObjectContext()))
        alert(app_, QStringLiteral("account info"),
              QStringLiteral("Plaid Account ID: %1").arg(account->plaidAccountID()));
}

// At debug level: the lines name payees and amounts, which the system log does not otherwise get.
void DeveloperCommands::printSelectedTransactions() {
    AccountScreen* screen = app_.accountViewController();
    if (!screen || !app_.isShowingAccountView())
        return;
    QStringList lines;
    for (const Transaction* transaction : screen->selectedTransactions())
        lines.append(QStringLiteral("%1 %2 \"%3\" %4")
                         .arg(transaction->objectID().uriRepresentation(), transaction->date().toDayString(),
                              transaction->title(), transaction->amount().toString()));
    qDebug().noquote() << QStringLiteral("selected transaction:\n%1").arg(lines.join(u'\n'));
}

void DeveloperCommands::updateDateOnSampleData() {
    ObjectContext& context = *app_.managedObjectContext();
    if (!SampleData::isSampleData(context)) {
        qInfo().noquote() << "Not sample data";
        return;
    }
    SampleData::performUpdateDateOnSampleData(context, Date::today_DL());
    app_.save();
    CoreDataController::postRefreshViewsNotification(&app_);
}

void DeveloperCommands::generateFakeData() {
    ObjectContext& context = *app_.managedObjectContext();
    if (Account::countInContext(context) > 0) {
        alert(app_, QStringLiteral("For your safety..."),
              QStringLiteral("You can only generate fake data on empty database"));
        return;
    }
    FakeDataGenerator(context).generateFakeDataForMonths(kFakeDataMonths, Date::today_DL());
    app_.save();
    CoreDataController::postRefreshViewsNotification(&app_);
    // The accounts' screen takes the place of the empty database's welcome.
    if (app_.isShowingEmptyView())
        app_.hideEmptyView();
}

void DeveloperCommands::showNotice() {
    auto* notice = new NoticeWindowController;
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
}

void DeveloperCommands::debugAddFlow() {
    MainWindow* window = app_.window();
    if (!window)
        return;
    // In the server's own form, so that the sheet reads it as it reads a real bank's answer.
    const std::optional<AccountHash> account = AccountHash::fromJson(QJsonObject{
        {QStringLiteral("account_id"), QStringLiteral("abc")},
        {QStringLiteral("name"), QStringLiteral("Citi Dividend World MasterCard : 1232")},
        {QStringLiteral("mask"), QStringLiteral("abcd")},
        {QStringLiteral("balances"), QJsonObject{{QStringLiteral("current"), 123.4}}},
    });
    auto* sheet = new FinishLinkController(window);
    sheet->setupWithAccounts({*account}, QStringLiteral("US"));
    QPointer<FinishLinkController> ended(sheet);
    Sheets::begin(sheet, window, [ended](int) {
        if (ended)
            ended->deleteLater();
    });
}
