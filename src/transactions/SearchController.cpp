#include "transactions/SearchController.h"

#include "model/Account.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "transactions/TransactionKeywordSearch.h"
#include "transactions/TransactionsTableController.h"

#include <QDebug>

#include <sqlite3.h>

SearchController::SearchController(ObjectContext& moc, std::shared_ptr<PersistentStore> store,
                                   QObject* parent)
    : QObject(parent), moc_(moc), store_(std::move(store)) {
    pool_.setMaxThreadCount(1);
}

SearchController::~SearchController() {
    pool_.waitForDone();
}

void SearchController::loadTransactionsTable() {
    if (transactionsTableController_)
        return;
    transactionsTableController_ = std::make_unique<TransactionsTableController>(moc_);
    connect(transactionsTableController_.get(), &TransactionsTableController::statusMessageUpdated, this,
            &SearchController::updateStatusMessage);
}

void SearchController::searchWithString(const QString& text) {
    currentSearchString_ = text;
    loadTransactionsTable();
    const Account* account = parentController_ ? parentController_->searchedAccount() : nullptr;
    const ObjectID accountID = account ? account->objectID() : ObjectID();
    const quint64 generation = ++started_;
    if (!store_) {
        showResults(generation, TransactionKeywordSearch::matching(text, accountID, moc_));
        return;
    }
    // A search typed over is not started: on ten years of transactions each reads the whole keyword index.
    pool_.clear();
    pool_.start([this, store = store_, text, accountID, generation] {
        QList<ObjectID> found;
        Error error;
        if (std::unique_ptr<ObjectContext> context = store->newContext(&error)) {
            // One pass over the index: a large page cache would only be memory kept after the search.
            sqlite3_exec(context->connection(), "PRAGMA cache_size = -1024", nullptr, nullptr, nullptr);
            found = TransactionKeywordSearch::matching(text, accountID, *context);
            context->rollback();
        } else {
            qWarning().noquote() << "The search could not open a context:" << error.localizedDescription;
        }
        // The pool is waited for before this object goes, so `this` outlives the task.
        QMetaObject::invokeMethod(
            this, [this, generation, found] { showResults(generation, found); }, Qt::QueuedConnection);
    });
}

void SearchController::cancel() {
    pool_.clear();
    ++started_; // a search still running is answered into nothing
}

void SearchController::showResults(quint64 generation, const QList<ObjectID>& found) {
    if (generation != started_)
        return; // a newer search is on its way
    // Results of a transaction deleted meanwhile are left out by the list itself.
    transactionsTableController_->showTransactionsWithIDs(found);
    if (parentController_)
        parentController_->updateSearchTitlesWithCount(found.size());
    emit searchFinished();
}

void SearchController::updateStatusMessage(const QString& message) {
    if (parentController_)
        parentController_->updateStatusMessage(message);
}
