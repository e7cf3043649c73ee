#pragma once

#include <QObject>
#include <QString>

#include <memory>

class Account;
class ObjectContext;
class TransactionsTableController;

// The search results of the account screen: a second transactions list with the transactions of the
// searched account (or of all accounts) whose keywords contain the search text, ignoring case and
// diacritics (see TransactionKeywordSearch). The list is made at the first search and kept; its view
// belongs to the screen. The results are a given set: a transaction changed so that it no longer matches
// stays until the next search. Main thread only.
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

    explicit SearchController(ObjectContext& moc, QObject* parent = nullptr);
    ~SearchController() override;

    void setParentController(Parent* parent) { parentController_ = parent; }
    // Null before the first search.
    TransactionsTableController* transactionsTableController() const {
        return transactionsTableController_.get();
    }
    const QString& currentSearchString() const { return currentSearchString_; }

    // Makes the results list the first time.
    void loadTransactionsTable();
    // Shows what the text finds and tells the parent the count.
    void searchWithString(const QString& text);
    void updateStatusMessage(const QString& message);

signals:
    // The results list was just made (its view can be built now).
    void transactionsTableLoaded(TransactionsTableController* list);

private:
    ObjectContext& moc_;
    Parent* parentController_ = nullptr;
    std::unique_ptr<TransactionsTableController> transactionsTableController_;
    QString currentSearchString_;
};
