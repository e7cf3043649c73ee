#pragma once

#include "model/CurrencyFormatter.h"
#include "platform/data/ObjectID.h"
#include "platform/data/Predicate.h"
#include "platform/foundation/DateText.h"
#include "transactions/RowPositions.h"
#include "transactions/TransactionListRow.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Account;
class ObjectContext;
class Transaction;

// The rows of a transactions list: the transactions of one account, every transaction of the store, or a
// set the caller computed, always in the default order (newest day first, then the larger sortKey, then the
// smaller row). Rows are kept by the transaction's row and read from the store's values by rows and
// columns, so that a list of 100,000 transactions makes no record; transactionAt() makes the record of one
// row for whoever edits or acts on it. The order is changed only by reload() and applyChanges(), never
// while someone types: a row being edited stays where it is until its changes are written and announced.
//
// Opening reads only what orders the rows (and the amounts of an account list); the rest of a row is read
// with its page of neighbours when it is first shown, so that opening ten years of transactions takes
// about as long as reading their days.
//
// A long account list or the list of all accounts shows its newest rows at once: every transaction of the
// newest days that make a screenful and more. Its older rows are read only when they are wanted: the
// person scrolls toward the end of the rows shown (readOlderRows() reads them off the main thread, on a
// context of their own, and appends them when they arrive, the rows shown keeping their place, selection
// and scroll position), or something needs the whole list at once (select all, the end of the list,
// printing: finishLoading() reads them now). Until they are in, the rows shown follow every change as
// always, and a change to a row not shown, told at any time since the list was read, is taken into the
// older rows when they arrive, so the list is exact at every moment: the rows shown are exactly the
// source's transactions of those days, in order.
//
// Running balances (the balance column) are computed for an account list that shows them, once per reload
// and once per change set that touches the account's amounts, days or order; until the older rows are in,
// the balances of the newest rows start from the store's sum of the older ones.
class TransactionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        FlagColumn,
        DateColumn,
        DescriptionColumn,
        CategoryColumn,
        AmountColumn,
        BalanceColumn,
        ColumnCount
    };
    enum Role {
        TransactionRowRole = Qt::UserRole + 1, // qint64: the transaction's row in the store
        AmountRole,                            // Decimal: the amount of the row
        FlagRole,                              // "pending", "new" or empty
        HasBankAmountRole,                     // bool
        TitleRole,                             // the payee, or the title made from the categories
        TitleIsCategoryBasedRole,              // bool: the row has no payee
        NotesRole,                             // text, empty unless the notes are present
        CheckNumberRole,                       // qint64, or invalid without a check number
        CategoryLabelsRole,                    // QStringList: one "Name: " per part of a split, in order
        CategoryAmountsRole,                   // QStringList: the amount of each part, as shown
        PartCountRole,                         // int: 1 for an unsplit transaction
    };
    enum class Source { None, Account, All, Given };

    explicit TransactionListModel(ObjectContext& context, QObject* parent = nullptr);
    ~TransactionListModel() override;

    // Showing a source resets the model.
    void showAccount(const Account* account);
    void showAll();
    void showSet(const QList<Transaction*>& transactions);
    // The same by identifiers, for a set found without making records (a search's results).
    void showSetOfIDs(const QList<ObjectID>& transactions);
    void clear();
    Source source() const { return source_; }
    qint64 accountRow() const { return account_; }

    // Reads every row again (a reset).
    void reload();
    // Updates exactly the rows the change names: inserted and updated transactions are read again and
    // placed in order, deleted ones leave. A change to categories, splits or accounts refreshes what the
    // rows show of them. A transaction outside the source (another account's, one not in the given set)
    // is left out.
    void applyChanges(const QSet<ObjectID>& inserted, const QHash<ObjectID, QSet<QString>>& updated,
                      const QSet<ObjectID>& deleted);

    // Whether every row of the source is listed: a long list shows only its newest days until its older
    // rows are asked for and have arrived.
    bool isWhole() const { return whole_; }
    // Begins reading the older rows off the main thread, unless they are listed or on their way already;
    // they are appended when they arrive (then loadingFinished).
    void readOlderRows();
    // Takes in the older rows now: waits for those on their way, or reads them here.
    void finishLoading();
    // How many rows are read at once, the older ones being left until they are wanted (the default when
    // none); tests set a few.
    static void setRowsReadAtOnceForTesting(std::optional<int> rows);
    // How many rows are sorted on one thread before a list is sorted in two halves at once (the default
    // when none); tests set a few.
    static void setRowsSortedOnOneThreadForTesting(std::optional<size_t> rows);
    // Tests: run on the reading thread before the older rows are read (to hold them back a while).
    static void setBeforeReadingOlderRowsForTesting(std::function<void()> hook);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A drag carries only its type: whoever takes the drop asks the application for the dragged transactions.
    static inline const QString kDraggedType = QStringLiteral("DLTransactionDraggedType");
    QStringList mimeTypes() const override { return {kDraggedType}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The row with every value read (its page is read now when it was not yet).
    const TransactionListRow& rowAt(int row) const {
        ensureDetails(row);
        return rows_[size_t(row)];
    }
    // Every value of these rows read now, in as few queries as their number allows: for whoever walks
    // many rows at once (the totals of a selection), instead of one query per page.
    void ensureDetails(const QList<int>& rows) const;
    // -1 when the transaction is not listed.
    int rowOfTransaction(qint64 transactionRow) const;
    int rowOf(const Transaction* transaction) const;
    ObjectID objectIDAt(int row) const;
    // The record of the row, made now (the context keeps it).
    Transaction* transactionAt(int row) const;
    QList<Transaction*> transactionsAt(const QList<int>& rows) const;
signals:
    // The values of these rows have just been read (their heights may change).
    void rowDetailsRead(int first, int last) const;
    // The older rows have been appended: the list is whole.
    void loadingFinished();

public:
    bool computesRunningBalances() const { return source_ == Source::Account && runningBalancesWanted_; }
    // An account list computes its running balances only while they are shown (on by default); turning
    // them on reads the list again.
    void setRunningBalancesWanted(bool wanted);

    // Texts of a row as the list shows them.
    QString friendlyDate(const Date& day) const;
    QString titleOf(const TransactionListRow& row) const;
    QString categoryBasedTitle(const TransactionListRow& row) const;
    // The category's name with its emoji, or the empty text for an uncategorised transaction; for a split
    // transaction one line "Name: amount" per part.
    QString categoryText(const TransactionListRow& row) const;
    QString currencyCodeOf(const TransactionListRow& row) const;
    QString amountText(const TransactionListRow& row) const;
    QString balanceText(const TransactionListRow& row) const;

private:
    struct CategoryInfo {
        QString name;
        QString nameWithEmoji;
    };
    struct AccountInfo {
        QString currencyCode;
        Decimal startBalance;
    };
    struct OrderValues;
    struct OlderRows;

    void resetTo(Source source, qint64 account, QSet<qint64> given);
    void loadLookups();
    void loadCategories();
    void loadAccounts();
    // The predicate of the source; none with `readsAll` when every transaction is read and the given set
    // kept from them.
    std::optional<Predicate> sourcePredicate(bool* readsAll) const;
    // The values that order the source's rows: its newest days first, from the index on the day, or the
    // whole source in the store's order, or (`inAnyOrder`, for rows sorted afterwards) in whatever order
    // the narrowest index holding them gives.
    static void readOrderValues(ObjectContext& context, const std::optional<Predicate>& predicate,
                                bool withAmounts, const std::function<void(OrderValues&)>& take,
                                bool newestDays = false, bool inAnyOrder = false);
    // The rows made from their ordering values, in the default order, after `leading` empty ones.
    static std::vector<TransactionListRow> sortedRows(std::vector<OrderValues> order, qint64 account,
                                                      size_t leading);
    // Reads the rows of the source into rows_, in order, with their amounts where balances are computed;
    // for a long source only those of its newest days, the rest being left until they are wanted.
    void readSource();
    // The oldest day of the rows read at once, when the source has more rows than are read at once and
    // its older rows can be read off the main thread.
    std::optional<Date> firstDayReadAtOnce(const std::optional<Predicate>& predicate) const;
    // Appends the ordering values of every account's rows from `firstDay` on to `order`, in no order; false
    // (`order` left empty) when some rows of those days belong to no listed account.
    bool readNewestDaysOfEveryAccount(const Date& firstDay, std::vector<OrderValues>& order);
    // What a read of the older rows reads, as the list stands now.
    std::shared_ptr<OlderRows> olderRowsToRead() const;
    // By value: the read may be loading_ itself, which this resets.
    void takeOlderRows(std::shared_ptr<OlderRows> read);
    // The older rows left unread, and a read of them on its way abandoned.
    void forgetOlderRows();
    void freeLeftBehind();
    // The row belongs to the source and, until the older rows are in, to the days shown.
    bool isShown(const TransactionListRow& row) const;
    // The named rows with every value, whatever their source.
    QList<TransactionListRow> fetchRows(const QList<ObjectID>& only) const;
    void attachSplitParts(QList<TransactionListRow>& rows) const;
    void readDetails(QList<TransactionListRow>& rows) const;
    void ensureDetails(int row) const;
    // The rows given (not yet read) with every value, in one query per ten thousand of them.
    void readDetailsOf(const QList<int>& rows) const;
    void computeRunningBalances();
    void rebuildIndex();
    void reindex(int first, int last);
    bool belongs(const TransactionListRow& row) const;
    int insertionPoint(const TransactionListRow& row) const;
    // Where the row at `at`, just changed, belongs among the others (counted without it).
    int placeAfterChange(int at) const;
    void refreshSplitParts();
    void emitAllChanged();
    ObjectID transactionID(qint64 row) const;
    QList<TransactionListRow::Part> sortedParts(const TransactionListRow& row) const;
    QStringList partLabels(const TransactionListRow& row) const;
    QStringList partAmounts(const TransactionListRow& row) const;
    const CurrencyFormatter& amountFormatter(const QString& currencyCode) const;
    const NumberFormatter& partFormatter(const QString& currencyCode) const;

    ObjectContext& context_;
    Source source_ = Source::None;
    qint64 account_ = 0;
    QSet<qint64> given_;
    bool runningBalancesWanted_ = true;
    mutable std::vector<TransactionListRow> rows_; // details are read as rows are shown
    // Whether the older rows are in; their read while it is on its way; the oldest day shown until they are
    // in, and the transactions told changed since the list was read that their read may not hold: those
    // told after it was asked for (its snapshot may be older), and those unsaved when it was. Each is
    // read again as it is now when the older rows are taken in.
    bool whole_ = true;
    std::shared_ptr<OlderRows> loading_;
    Date firstDayShown_;
    QSet<qint64> changedSinceRead_;
    // Until then, the store's sum of the older rows' amounts where balances are computed, once summed:
    // summed again only after a change that may reach a row not shown.
    std::optional<Decimal> olderRowsSum_;
    // Long lists read again, freed off the main thread while no older rows are being read.
    struct LeftBehind {
        std::vector<TransactionListRow> rows;
        RowPositions indexOfRow;
    };
    std::vector<LeftBehind> leftBehind_;
    std::atomic<int> freesRunning_ = 0;
    QThreadPool olderRowReaders_;
    RowPositions indexOfRow_;
    // The rows last read of each account (0: all accounts), to make the buffers of the next read at once.
    QHash<qint64, size_t> lastRowCounts_;
    QHash<qint64, CategoryInfo> categories_;
    QHash<qint64, AccountInfo> accounts_;
    DateText dateFormatter_{DateText::Form::Medium};
    mutable QHash<QString, CurrencyFormatter> amountFormatters_;
    mutable QHash<QString, NumberFormatter> partFormatters_;
};
