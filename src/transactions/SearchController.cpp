#include "transactions/SearchController.h"

#include "transactions/TransactionKeywordSearch.h"
#include "transactions/TransactionsTableController.h"

SearchController::SearchController(ObjectContext& moc, QObject* parent) : QObject(parent), moc_(moc) {}

SearchController::~SearchController() = default;

void SearchController::loadTransactionsTable() {
    if (transactionsTableController_)
        return;
    transactionsTableController_ = std::make_unique<TransactionsTableController>(moc_);
    connect(transactionsTableController_.get(), &TransactionsTableController::statusMessageUpdated, this,
            &SearchController::updateStatusMessage);
    emit transactionsTableLoaded(transactionsTableController_.get());
}

void SearchController::searchWithString(const QString& text) {
    currentSearchString_ = text;
    loadTransactionsTable();
    Account* account = parentController_ ? parentController_->searchedAccount() : nullptr;
    const QList<ObjectID> found = TransactionKeywordSearch::matching(text, account, moc_);
    transactionsTableController_->showTransactionsWithIDs(found);
    if (parentController_)
        parentController_->updateSearchTitlesWithCount(found.size());
}

void SearchController::updateStatusMessage(const QString& message) {
    if (parentController_)
        parentController_->updateStatusMessage(message);
}
