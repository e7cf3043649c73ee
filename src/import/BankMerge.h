#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankSyncLineReader.h"
#include "import/BankSyncPullResult.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Account;
class ObjectContext;
class Transaction;

// The counts of one file import. They add up to the number of lines in the file's account record.
struct ImportResult {
    qint64 duplicate = 0; // already in the account, or repeating a fitID kept earlier in the file
    qint64 added = 0;     // new imported transactions ("new")
    qint64 matched = 0;   // pending transactions that took on a bank line

    bool operator==(const ImportResult&) const = default;
};

// Brings bank lines into one account: a bank file read into an activity dictionary, or the lines of a
// bank-sync pull. Each line is a duplicate (already in the account, skipped), the bank's view of a
// pending transaction the user entered (matched: it takes on the bank fields and is cleared), or new (a
// flagged imported transaction with its payee's most-used category). Works in the account's context and
// saves only after a bank-sync pull.
class BankMerge {
public:
    // Merges a bank file ("format" and exactly one account record) into the account; saves nothing.
    // Raises DLParseAmbiguousDateException from the clean-up (only the account's date order may have
    // changed then), and DLParseException, before anything is changed, when the dictionary holds no
    // account record or several, or a line that cannot be stored (no date, more than two decimals).
    // A stored transaction stands for at most one line of the file, so three equal lines against two
    // equal stored transactions import the third. A fitID makes a line a duplicate only together with
    // its amount: lines that share a fitID but not the amount are different transactions. A line without
    // a name gets an empty bank title and title.
    //
    // `progress` (optional) hears the lines handled so far of the record's total, as a value to set; when
    // it answers false the merge stops with ImportAbort, having changed records of the context that the
    // caller then discards.
    //
    // `matchable` (optional) hears the pending transactions that lines of the file may match, before
    // any of them changes (the merge changes no other record that was there before but the account).
    using Progress = std::function<bool(qint64 handled, qint64 total)>;
    using Matchable = std::function<void(const QList<Transaction*>& pending)>;
    static ImportResult importTransactions(Account& account, ActivityDictionary& dictionary,
                                           const Progress& progress = {}, const Matchable& matchable = {});

    // The duplicate test of a file line against the transactions stored in the account (exact values;
    // titles compare case-sensitively; a fitID counts with its amount). The format text is not consulted.
    static bool isDuplicateTransaction(const Account& account, const ActivityLine& line, const QString& type);
    // The pending transaction of exactly the amount within 15 days of the date, nearest first.
    static Transaction* findTransactionToMerge(const Account& account, const ActivityLine& line);
    static Transaction* findTransactionToMergeDate(const Account& account, const Date& date,
                                                   const Decimal& amount);
    // Bank sync. Hands each entry of a pull reply (keyed by Plaid account ID) to its linked account;
    // `reloadSourceList` runs after an account's first import. A line that does not read is refused
    // alone: the account's other lines are merged. At most kMaximumPullLines lines are merged in one
    // pull: an account whose lines would pass the bound is left out whole. `lineDone` (optional) runs
    // between two merged lines, when every line before is whole (a part may be saved then).
    static constexpr qint64 kMaximumPullLines = 20'000;
    using LineDone = std::function<void()>;
    static BankSyncPullResult importPlaidTransactions(const QJsonObject& reply, ObjectContext& context,
                                                      const std::function<void()>& reloadSourceList = {},
                                                      const LineDone& lineDone = {});
    // First pull into the account: the start balance of an empty account from the bank's balance text
    // and the lines that read, lines already recorded (cleared, same amount, within 7 days) dropped.
    // Saves.
    static BankSyncPullResult::AccountLines initialImportPlaidTransactions(Account& account,
                                                                           const QJsonArray& lines,
                                                                           const QString& balance,
                                                                           const LineDone& lineDone = {});
    // Later pulls: the lines that read, less those the account already holds (a line sent again is the
    // transaction with its bank title, amount and day; each such transaction stands for one line). Saves.
    static BankSyncPullResult::AccountLines importPlaidTransactions(Account& account, const QJsonArray& lines,
                                                                    const LineDone& lineDone = {});
    // The duplicate test of a first pull: a transaction of the account that is not pending has the
    // line's amount and lies within 7 days of its day. A pull looks its lines up in one reading of the
    // account's transactions around its days.
    static bool isDuplicateTransactionBankSync(const Account& account, const BankSyncLine& line);
    // First letter of every word upper case, the rest lower case; words are separated by white space.
    // An empty text stays an empty text, not none.
    static QString capitalized(const QString& text);
};
