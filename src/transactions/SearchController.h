#pragma once

#include "platform/data/ObjectID.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>

class Account;
class ObjectContext;
class PersistentStore;
class TransactionsTableController;

// The search results of the account screen: a second transactions list with the transactions of the
// searched account (or of all accounts) whose keywords contain the search text, ignoring case and
// diacritics (see TransactionKeywordSearch). The list is made at the first search and kept; its view
// belongs to the screen. The results are a given set: a transaction changed so that it no longer matches
// stays until the next search.
//
// With a store given, each search reads the store's saved state on a context of its own off the main
// thread (the caller saves first), and only identifiers come back; a search answered after a newer one
// was started is dropped, so the results never go back to an older text. Without a store it searches the
// main context at once. Destroying the controller waits for a search still running.
class SearchController : public QObject {
    Q_OBJECT
public:
    // The screen around the results.
    class Parent {
    public:
        virtual ~Parent() = default;
        // The account searched, or none for all accounts (the sidebar's selection).
        virtual Account* searchedAccount() const = 0;
        virtual void updateStatusMessage(const QString& message) = 0;
        virtual void updateSearchTitlesWithCount(qsizetype count) = 0;
    };

    explicit SearchController(ObjectContext& moc, std::shared_ptr<PersistentStore> store = {},
                              QObject* parent = nullptr);
    ~SearchController() override;

    void setParentController(Parent* parent) { parentController_ = parent; }
    // Null before the first search.
    TransactionsTableController* transactionsTableController() const {
        return transactionsTableController_.get();
    }
    const QString& currentSearchString() const { return currentSearchString_; }

    // Makes the results list the first time.
    void loadTransactionsTable();
    // Shows what the text finds and tells the parent the count (at once, or when the search is done).
    void searchWithString(const QString& text);
    // The search ended: a search not yet started is dropped, and one running is not shown.
    void cancel();
    void updateStatusMessage(const QString& message);

signals:
    // The results of the latest search are shown.
    void searchFinished();

private:
    void showResults(quint64 generation, const QList<ObjectID>& found);

    ObjectContext& moc_;
    std::shared_ptr<PersistentStore> store_;
    Parent* parentController_ = nullptr;
    std::unique_ptr<TransactionsTableController> transactionsTableController_;
    QString currentSearchString_;
    QThreadPool pool_;
    quint64 started_ = 0;
};
