/*
 * Supplies the default functions behind the services table, so that a list works before the
 * application or a test has set its own. They share one static state: the last entered date, the
 * list being edited and the list awaiting a status update. The table is built from them on first
 * use, and a reset assigns them afresh.
 */
#include "transactions/TransactionListServices.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "transactions/TransactionsTableController.h"

#include <QPointer>

namespace {
TransactionListServices standIns() {
    struct State {
        std::optional<Date> lastEnteredDate;
        // Both pointers turn null when their list is destroyed, so neither the getter nor a later
        // save reaches a dead one.
        QPointer<TransactionsTableController> editPending;
        QPointer<TransactionsTableController> statusAfterSave;
    };
    static State state;
    // The lambdas share this one object, so emptying it here keeps a date or list set before a
    // reset from showing after it.
    state = State();
    TransactionListServices services;
    services.save = [] {
        ObjectContext* context = ObjectContext::mainContext();
        if (!context || !context->hasChanges())
            return;
        Error error;
        DL_ASSERT(context->save(&error), "the main context could not be saved");
        if (TransactionsTableController* list = state.statusAfterSave) {
            // Cleared before the call, so one registration gives one update. A save that found no
            // changes returned above and leaves it standing.
            state.statusAfterSave = nullptr;
            list->updateStatusMessage();
        }
    };
    services.runAlert = [](const ListAlert&) { return 0; };
    services.stickyDateIsOn = [] { return false; };
    services.lastEnteredDate = [] { return state.lastEnteredDate; };
    services.setLastEnteredDate = [](const Date& day) { state.lastEnteredDate = day; };
    services.controllerWithEditPending = [] { return state.editPending.data(); };
    services.setControllerWithEditPending = [](TransactionsTableController* list) {
        state.editPending = list;
    };
    services.updateStatusMessageAfterSave = [](TransactionsTableController* list) {
        state.statusAfterSave = list;
    };
    services.isShowingAllAccountsView = [] { return true; };
    services.setDraggedTransactions = [](const QList<Transaction*>&) {};
    services.overallBalance = []() -> std::optional<Decimal> {
        ObjectContext* context = ObjectContext::mainContext();
        return context ? std::optional(Account::overallBalanceInContext(*context)) : std::nullopt;
    };
    services.accountBalance = [](const ObjectID& id) -> std::optional<Decimal> {
        ObjectContext* context = ObjectContext::mainContext();
        const Account* account = context ? Account::findByID(id, *context) : nullptr;
        return account ? std::optional(account->balance()) : std::nullopt;
    };
    return services;
}
} // namespace

TransactionListServices& TransactionListServices::shared() {
    static TransactionListServices services = standIns();
    return services;
}

void TransactionListServices::reset() {
    // Assigned in place: references taken from shared() stay valid.
    shared() = standIns();
}
