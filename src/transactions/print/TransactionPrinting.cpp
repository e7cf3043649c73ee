#include "transactions/print/TransactionPrinting.h"

#include "model/Account.h"
#include "shell/AppController.h"
#include "shell/MainToolbar.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "transactions/AccountViewController.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/print/TransactionPrintSheet.h"

#include <QLineEdit>

namespace TransactionPrinting {

void install() {
    MenuCommands::registerPerformer(QStringLiteral("printActiveView"), {&printActiveView, {}});
}

void printActiveView() {
    AppController* app = AppController::shared();
    if (!app || !app->isShowingAccountView())
        return;
    auto* screen = dynamic_cast<AccountViewController*>(app->accountViewController());
    if (!screen)
        return;
    TransactionsTableController& list = screen->transactionsTableController();
    if (app->isShowingSearchView()) {
        const QLineEdit* field = app->toolbar() ? app->toolbar()->searchField() : nullptr;
        TransactionPrintSheet::showForList(
            list, QStringLiteral("Search results for \"%1\"").arg(field ? field->text() : QString()), true,
            app->window());
        return;
    }
    const Account* account = list.selectedAccount();
    TransactionPrintSheet::showForList(list, account ? account->name() : QStringLiteral("All Accounts"),
                                       false, app->window());
}

} // namespace TransactionPrinting
