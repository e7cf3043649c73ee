#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class ObjectContext;
class QLabel;
class QToolButton;
class Transaction;
class TransactionsTableController;
class TransactionsTableView;

// The list of one category's transactions that a screen shows in a pane under its chart or outline (the
// budget screen, the breakdown report). The screen says what is listed (the source, read anew at each
// opening) and when the pane opens and closes; the pane holds the list, made on the first opening and
// kept, and reads the source again when the list's own editor closes, so that a transaction edited out
// of the category or the period leaves the list. Hidden until it opens; a title line with a close button
// may stand above the list.
class CategoryTransactionsPane : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<QList<Transaction*>()>;

    CategoryTransactionsPane(ObjectContext& context, Source source, QWidget* parent = nullptr);
    ~CategoryTransactionsPane() override;

    // The line above the list: the title in bold and a close button (closeRequested). Hidden unless set.
    void setTitleShown(bool shown);
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }
    QToolButton* closeButton() const { return closeButton_; }

    // Shows the pane with the source's transactions, listed anew (nothing selected); the list is made the
    // first time (listMade).
    void open();
    // Lists the source's transactions again, keeping the selection, while the pane shows and no row of it
    // is being edited (the list reads them again when its editor closes).
    void reloadUnlessEditing();

    // The pane's list and its view; none before the first opening.
    TransactionsTableController* list() const { return list_.get(); }
    TransactionsTableView* view() const { return view_; }

signals:
    // The list was made: its saves name it as their sender, which the screen tells from anyone else's.
    void listMade(TransactionsTableController* list);
    void closeRequested();

private:
    void makeList();

    ObjectContext& context_;
    Source source_;
    QWidget* titleLine_;
    QLabel* title_;
    QToolButton* closeButton_;
    std::unique_ptr<TransactionsTableController> list_;
    TransactionsTableView* view_ = nullptr;
};
