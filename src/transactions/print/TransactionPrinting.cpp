/*
 * Picks the list that the Print command works on and opens the print sheet for it. While search
 * results are shown their list is printed, in the simple layout; otherwise it is the account
 * screen's own list. The choice is made afresh at each call, so the sheet gets the list on screen
 * at that moment.
 */
#include "transactions/print/TransactionPrinting.h"

#include "model/Account.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "transactions/AccountViewController.h"
#include "transactions/SearchController.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/print/TransactionPrintSheet.h"

namespace TransactionPrinting {

void install() {
    MenuCommands::registerPerformer(QStringLiteral("printActiveView"), {&printActiveView, {}});
}

void printActiveView() {
    AppController* app = AppController::shared();
    if (!app || !app->isShowingAccountView())
        return;
    // The cast also yields null for a null controller, so this one test covers both a missing
    // screen and a different kind.
    auto* screen = dynamic_cast<AccountViewController*>(app->accountViewController());
    if (!screen)
        return;
    if (app->isShowingSearchView() && screen->searchController() &&
        screen->searchController()->transactionsTableController()) {
        const SearchController& search = *screen->searchController();
        TransactionPrintSheet::showForList(
            *search.transactionsTableController(),
            QStringLiteral("Search results for \"%1\"").arg(search.currentSearchString()), true,
            app->window());
        return;
    }
    TransactionsTableController& list = screen->transactionsTableController();
    // With no single account selected, the list is titled "All Accounts".
    const Account* account = list.selectedAccount();
    TransactionPrintSheet::showForList(list, account ? account->name() : QStringLiteral("All Accounts"),
                                       false, app->window());
}

} // namespace TransactionPrinting
