#pragma once

#include "import/AccountDictionary.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class Account;
class CategoryDL;
class ObjectContext;
class PersistentStore;
class QThread;
class Transaction;

// What an import from another application created, by identifier, and the save that wrote it (none when
// the file held nothing to create, so nothing was saved).
struct ImportOperationResult {
    std::optional<SaveNotification> notification;
    QList<ObjectID> transactionsAdded;
    QList<ObjectID> accountsAdded;
    QList<ObjectID> categoriesAdded;
    qint64 numberOfTransactionsAdded = 0;
};

// Brings the data of another finance application into the store: a QIF file with account blocks becomes
// new accounts with their start balances; a transactions-only QIF file, or the account dictionary of a
// CSV file, goes into the target account. Categories that do not exist yet are created (names compare
// ignoring case and diacritics), bracketed categories are transfers.
//
// It runs on a thread of its own with a context of its own on the store, and saves what it makes in parts
// as the lines go (CommitInParts), each a short write, so that a save of the window never waits long
// behind it. A failure, or abort(), drops the context and takes what the parts saved back out
// (PartsTakeBack), so a retry starts from the store as it was. Every part is noted in the store with
// the part (ImportJournal) and the note goes with the last one: when the process dies, or the take-back
// fails, before the import's end, the next open of the store takes its parts back (or the next import:
// before it begins, what an earlier import left is taken back, and when that fails it is not begun and
// says so with saveFailed). Every signal is delivered on the thread the operation object lives on (the
// main thread): earlierImportTakenBack first if anything was, progress as values to set (maximum 0: not
// known yet), then exactly one of finished, failed or saveFailed; an import that stops after its start says
// so with stopping() before what it saved is taken back, with progress, and failed or saveFailed follows. The
// main context takes the save in with mergeChangesFromSave.
class ImportOperation : public QObject {
    Q_OBJECT
public:
    ImportOperation(std::shared_ptr<PersistentStore> store, QString qifFileName);
    ImportOperation(std::shared_ptr<PersistentStore> store, AccountDictionary csvAccountDictionary);
    // Stops a running import and waits for its thread.
    ~ImportOperation() override;

    // The account to import into: set for a transactions-only QIF file and for CSV.
    void setTargetAccountID(const ObjectID& id) { targetAccountID_ = id; }
    // The order the person chose (none: guess it), and whether the guess is to be confirmed anyway.
    void setUserSelectedDateFormat(std::optional<DateOrder> order) { userSelectedDateFormat_ = order; }
    void setShouldAskForDateFormat(bool ask) { shouldAskForDateFormat_ = ask; }
    bool isQIFImport() const { return !fileName_.isEmpty(); }
    // The file a CSV dictionary was read from, to name the import to the person.
    void setSourceFileName(const QString& path) { sourceFileName_ = path; }

    // Runs import() on a thread of its own. Once per operation.
    void start();
    // Asks the import to stop at its next line; it ends with failed("Abort").
    void abort() { abortImport_ = true; }

    // The whole import on the calling thread (what start() runs); the signals are posted all the same.
    void import();

    // What speaks for an order when a file's dates read in more than one (DateParser::preselectedDateOrder).
    struct DateOrderHints {
        std::optional<DateOrder> written;    // the file is an export of this program
        std::optional<DateOrder> remembered; // the target account's order
        std::optional<DateOrder> region;
    };
    // The order of the file's date texts, for the person's choice or the guess. Raises
    // DateFormatException: "AskForDateFormat" when asked to (with the guess, if any) and when more than
    // one order reads every date (with "ambiguous", the order to preselect and its "ground"),
    // "DateFormatCannotBeDetermined" when there is no guess; DLParseException when a text has no three
    // numbers. The user info always holds "samples", the texts that tell the orders apart.
    static DateOrder guessDateOrder(const QStringList& dateStrings, bool shouldAskForDateFormat,
                                    const DateOrderHints& hints = {});
    // "Cash" cash, "Bank" checking, "CCard" credit_card, anything else other.
    static QString lookupAccountType(const std::optional<QString>& qifType);
    // The line is the account's opening balance: one split, payee "Opening Balance", category "[name]".
    static bool isOpeningBalanceTransaction(const AccountLine& line, const QString& accountName);
    // The title of a line without payee whose splits are all transfers ("To Cash", "From Cash", "Cash",
    // "Brokerage and Cash"); nothing when a split is no transfer.
    static std::optional<QString> titleFromTransferSplits(const QList<SplitRecord>& splits);

signals:
    // What was taken back of an earlier import before this one, for the main context to take in.
    void earlierImportTakenBack(const SaveNotification& takenBack);
    void progressChanged(qint64 value, qint64 maximum);
    void progressLabelChanged(const QString& label);
    void finished(const ImportOperationResult& result);
    // The import stops (Abort, a failure): what it saved is being taken back.
    void stopping();
    void failed(const ImportException& exception);
    void saveFailed(const QString& message);

private:
    struct Run;
    // import() up to its answer (exactly one of finished, failed or saveFailed), which it returns.
    std::function<void()> importAndAnswer();
    void importFileIntoContext(Run& run);
    void importSingleAccountFileIntoContext(Run& run);
    void importCSVIntoContext(Run& run);
    // Which line gives the account its start balance instead of a transaction: the first "Opening
    // Balance" line with the account's own name in brackets (an accounts file), with any account's
    // (a transactions-only file into an account without start balance or transactions), or none.
    enum class OpeningBalance { OfThisAccount, OfAnyAccount, NotRead };
    void importLines(Run& run, Account& account, const QList<AccountLine>& lines, qint64& handled,
                     qint64 total, OpeningBalance openingBalance);
    Transaction* createTransaction(Run& run, const AccountLine& line);
    CategoryDL* categoryForName(Run& run, const std::optional<QString>& name);
    // Finds or makes the transfer category before the first line, when a line needs it.
    void prepareTransferCategory(Run& run, const QList<const AccountLine*>& lines);
    std::optional<DateOrder> dateOrderFor(const QList<const AccountLine*>& lines, DateOrderHints hints) const;
    void checkAbort() const;
    // The import's name for the person: its file's name.
    QString displayName() const;
    void reportProgress(qint64 value, qint64 maximum);
    void post(std::function<void()> call);

    std::shared_ptr<PersistentStore> store_;
    QString fileName_;
    QString sourceFileName_;
    std::optional<AccountDictionary> accountDictionary_;
    ObjectID targetAccountID_;
    std::optional<DateOrder> userSelectedDateFormat_;
    bool shouldAskForDateFormat_ = false;
    std::atomic<bool> abortImport_ = false;
    QThread* thread_ = nullptr;
    qint64 lastReported_ = -1;
    qint64 lastMaximum_ = 0;
};
