#include "import/BankMerge.h"

#include "import/BankFileRecord.h"
#include "import/BankLineKeys.h"
#include "import/BankSyncLineReader.h"
#include "import/CategorySuggestions.h"
#include "import/DateParser.h"
#include "import/DayRange.h"
#include "import/DuplicateIndex.h"
#include "import/ImportException.h"
#include "import/PendingIndex.h"
#include "import/RecordedTransactions.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/helpers/StringExtensions.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <QDebug>
#include <QSet>

namespace {

bool accountIsEmpty(const Account& account) {
    FetchRequest request =
        FetchRequest::forEntity(Transaction::entityName(), Key(QStringLiteral("account")) == &account);
    request.fetchLimit = 1;
    request.inAnyOrder = true; // any one transaction will do: none of the account's rows is sorted
    return account.managedObjectContext()->fetchValues(request, {}).isEmpty();
}

// Made on the line's own day, which it keeps.
Transaction* insertTransaction(Account& account, const Date& day) {
    return Transaction::insertInContext(*account.managedObjectContext(), day);
}

// A new flagged imported transaction, made on its bank day with no category and the bank fields already
// set; amount and category follow. The category comes after the amount: an unsplit transaction carries its
// whole amount in one category. The category is looked up before the transaction exists, so that it does
// not count itself.
void finishNewTransaction(Account& account, Transaction* transaction, const QString& title,
                          CategoryDL* category, CategorySuggestions& suggestions) {
    transaction->setTitle(title);
    transaction->setAmount(*transaction->ofxAmount());
    if (category != nullptr)
        transaction->setSingleCategory(category);
    transaction->setIsImported(true);
    transaction->setIsFlagged(true);
    transaction->setAccount(&account);
    suggestions.add(transaction);
}

// `keys`: the line's own (fileLineKeys), whose texts are the line's bank title and fitID.
void setBankFields(Transaction* transaction, const ActivityLine& line, const BankLineKeys& keys) {
    transaction->setOfxAmount(line.amount);
    transaction->setOfxCheckNumber(line.checkNumber);
    transaction->setOfxDate(line.date);
    transaction->setOfxFitID(keys.fitID ? keys.fitID->fitID : QString());
    transaction->setOfxTitle(keys.line ? keys.line->title : bankName(line));
}

void saveContext(Account& account) {
    Error error;
    if (!account.managedObjectContext()->save(&error))
        qWarning().noquote() << QStringLiteral("WARNING: bank-sync import into %1 was not saved: %2")
                                    .arg(account.name(), error.localizedDescription);
}

DayRange daysOf(const QList<BankSyncLine>& lines) {
    DayRange days;
    for (const BankSyncLine& line : lines)
        days.include(line.date);
    return days;
}

// The lines of a later pull that the account does not hold yet. A line the bank sends again is the
// transaction made of it, found by its bank title, amount and day; each stored transaction stands for one
// line, so that two equal lines of one day are both kept until both are stored. The amount alone would
// not do here: a charge repeated within a week (a weekly subscription, a daily coffee) is a new line.
QList<BankSyncLine> linesNotYetStored(const Account& account, const QList<BankSyncLine>& lines) {
    const QList<BankLineKeys> stored = DuplicateIndex::storedBankLines(account, daysOf(lines), {});
    DuplicateIndex duplicates(stored);
    QList<BankSyncLine> remaining;
    remaining.reserve(lines.size());
    for (const BankSyncLine& line : lines)
        if (!duplicates.isDuplicate(bankLineKeys(std::nullopt, line.name, line.amount, line.date), true))
            remaining.append(line);
    return remaining;
}

void mergeBankSyncLines(Account& account, const QList<BankSyncLine>& lines,
                        const BankMerge::LineDone& lineDone) {
    PendingIndex pending(PendingIndex::pendingTransactions(account, daysOf(lines)));
    QStringList payees;
    for (const BankSyncLine& line : lines)
        payees.append(line.name);
    CategorySuggestions suggestions(*account.managedObjectContext(), payees);
    for (const BankSyncLine& line : lines) {
        if (lineDone)
            lineDone(); // every line before this one is whole
        if (Transaction* match = pending.find(line.date, line.amount)) {
            pending.remove(match);
            match->setOfxAmount(line.amount);
            match->setOfxDate(line.date);
            match->setOfxTitle(line.name);
            if (isBlank_dl(match->title()) || match->title().isNull()) {
                match->setTitle(line.name);
                suggestions.add(match);
            }
            match->setIsFlagged(false);
            continue;
        }
        CategoryDL* category = suggestions.mostUsedCategoryForName(line.name);
        Transaction* transaction = insertTransaction(account, line.date);
        transaction->setOfxAmount(line.amount);
        transaction->setOfxDate(line.date);
        transaction->setOfxTitle(line.name);
        finishNewTransaction(account, transaction, line.name, category, suggestions);
    }
}

} // namespace

ImportResult BankMerge::importTransactions(Account& account, ActivityDictionary& dictionary,
                                           const Progress& progress, const Matchable& matchable) {
    ActivityAccount& record = BankFileRecord::prepared(account, dictionary);
    const QList<ActivityLine>& lines = record.lines();
    const qint64 total = lines.size();
    const auto report = [&](qint64 handled) {
        if (progress && !progress(handled, total))
            throw ImportAbort();
    };
    report(0);

    ImportResult result;
    QList<const ActivityLine*> kept;
    QList<const BankLineKeys*> keptKeys; // of each kept line
    kept.reserve(lines.size());
    keptKeys.reserve(lines.size());
    QList<BankLineKeys> keys;
    keys.reserve(lines.size());
    {
        DayRange days;
        for (const ActivityLine& line : lines) {
            keys.append(fileLineKeys(line));
            days.include(*line.date);
        }
        const QList<BankLineKeys> stored = DuplicateIndex::storedBankLines(account, days, keys);
        DuplicateIndex duplicates(stored);
        for (const BankLineKeys& line : keys)
            duplicates.absorbFitID(line);
        QSet<FitIDKey> keptFitIDs;
        keptFitIDs.reserve(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const std::optional<FitIDKey>& fitID = keys[i].fitID;
            if (duplicates.isDuplicate(keys[i], true)) {
                ++result.duplicate;
            } else if (fitID && keptFitIDs.contains(*fitID)) {
                ++result.duplicate;
            } else {
                if (fitID)
                    keptFitIDs.insert(*fitID);
                kept.append(&lines[i]);
                keptKeys.append(&keys[i]);
            }
        }
    }

    // Only the lines that become transactions count, so the balance ends equal to the bank's ledger. The
    // start balance is set after the last line, so that it is saved with the part that completes them.
    const bool wasEmpty = accountIsEmpty(account);

    const QList<Transaction*> matchableTransactions = PendingIndex::pendingTransactions(account, kept);
    if (matchable)
        matchable(matchableTransactions);
    PendingIndex pending(matchableTransactions);
    // Banks write their payees in capitals; a file this program exported holds the person's own titles.
    const bool titlesAsWritten = dictionary.exportDateOrder.has_value();
    const auto titleOf = [titlesAsWritten](const QString& name) {
        return titlesAsWritten ? name : capitalized(name);
    };
    QStringList payees; // the title of each kept line
    payees.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        payees.append(titleOf(keptKeys[i]->line ? keptKeys[i]->line->title : bankName(*kept[i])));
    CategorySuggestions suggestions(*account.managedObjectContext(), payees);
    // The lines that match no pending transaction become new ones, at most every kept line.
    account.managedObjectContext()->reserveRowsForInserts(Transaction::entityName(), kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const ActivityLine* line = kept[i];
        // Duplicates were handled in one pass before the first kept line.
        report(result.duplicate + result.matched + result.added);
        if (Transaction* match = pending.find(*line->date, line->amount)) {
            pending.remove(match);
            setBankFields(match, *line, *keptKeys[i]);
            match->setCheckNumber(match->ofxCheckNumber());
            if (isBlank_dl(match->title()) || match->title().isNull()) {
                match->setTitle(titleOf(match->ofxTitle()));
                suggestions.add(match);
            }
            match->setIsFlagged(false);
            ++result.matched;
            continue;
        }
        const QString& title = payees[i];
        CategoryDL* category = suggestions.mostUsedCategoryForName(title);
        Transaction* transaction = insertTransaction(account, *line->date);
        setBankFields(transaction, *line, *keptKeys[i]);
        transaction->setCheckNumber(line->checkNumber);
        finishNewTransaction(account, transaction, title, category, suggestions);
        ++result.added;
    }
    BankFileRecord::setStartBalanceOfEmptyAccount(account, wasEmpty, dictionary, record, kept);
    // An export of this program carries its account's start balance: an empty account without one takes it.
    if (dictionary.exportStartBalance && dictionary.exportDateOrder && wasEmpty &&
        account.startBalance().isZero()) {
        account.setStartBalance(*dictionary.exportStartBalance);
        if (const std::optional<Date> day = DateParser::parseDate(
                dictionary.exportStartBalanceDate.value_or(QString()), *dictionary.exportDateOrder))
            account.setStartBalanceDate(day);
    }
    report(total);
    return result;
}

bool BankMerge::isDuplicateTransaction(const Account& account, const ActivityLine& line,
                                       const QString& type) {
    Q_UNUSED(type)
    const BankLineKeys keys = fileLineKeys(line);
    DayRange days;
    if (line.date)
        days.include(*line.date);
    const QList<BankLineKeys> stored = DuplicateIndex::storedBankLines(account, days, {keys});
    DuplicateIndex duplicates(stored);
    return duplicates.isDuplicate(keys, false);
}

Transaction* BankMerge::findTransactionToMerge(const Account& account, const ActivityLine& line) {
    if (!line.date)
        return nullptr;
    return findTransactionToMergeDate(account, *line.date, line.amount);
}

Transaction* BankMerge::findTransactionToMergeDate(const Account& account, const Date& date,
                                                   const Decimal& amount) {
    return PendingIndex(account.transactions()).find(date, amount);
}

BankSyncPullResult BankMerge::importPlaidTransactions(const QJsonObject& reply, ObjectContext& context,
                                                      const std::function<void()>& reloadSourceList,
                                                      const LineDone& lineDone) {
    BankSyncPullResult result;
    result.lineBound = kMaximumPullLines;
    qint64 taken = 0;
    for (auto entry = reply.constBegin(); entry != reply.constEnd(); ++entry) {
        const QString plaidAccountID = entry.key();
        Account* account = Account::findFirstByPredicate(
            Predicate::equal(QStringLiteral("plaidAccountID"), plaidAccountID), context);
        if (account == nullptr) {
            qWarning().noquote() << QStringLiteral("WARNING: account with plaid account ID %1 is not found")
                                        .arg(plaidAccountID);
            continue;
        }
        const QJsonObject value = entry.value().toObject();
        const QJsonArray lines = value.value(QStringLiteral("transactions")).toArray();
        const bool initial = value.contains(QStringLiteral("is_initial_import"));
        if (taken + lines.size() > kMaximumPullLines) {
            qWarning().noquote() << QStringLiteral("WARNING: the %1 bank-sync lines for %2 pass the bound of "
                                                   "one pull; none imported")
                                        .arg(lines.size())
                                        .arg(account->name());
            result.accounts.append({account->name(), lines.size(), 0, QString(), initial, true});
            continue;
        }
        taken += lines.size();
        if (!lines.isEmpty())
            Analytics::trackEvent(QStringLiteral("Fetched Transactions from Bank Sync"),
                                  {{QStringLiteral("count"), qint64(lines.size())}});
        BankSyncPullResult::AccountLines merged;
        if (initial) {
            qDebug().noquote() << QStringLiteral("performing intial import for %1").arg(account->name());
            merged = initialImportPlaidTransactions(
                *account, lines, value.value(QStringLiteral("balance")).toString(), lineDone);
            if (reloadSourceList)
                reloadSourceList();
        } else {
            qDebug().noquote() << QStringLiteral("performing normal import for %1").arg(account->name());
            merged = importPlaidTransactions(*account, lines, lineDone);
        }
        result.accounts.append(merged);
    }
    return result;
}

BankSyncPullResult::AccountLines BankMerge::initialImportPlaidTransactions(Account& account,
                                                                           const QJsonArray& lines,
                                                                           const QString& balance,
                                                                           const LineDone& lineDone) {
    const BankSyncLineReader::Lines read = BankSyncLineReader::readLines(account, lines);
    // Set after the last line, so that it is saved with the part that completes them.
    std::optional<Decimal> start;
    if (accountIsEmpty(account)) {
        if (const std::optional<Decimal> bankBalance = BankSyncLineReader::readAmount(balance)) {
            // Only the lines imported count, so that the balance ends equal to the bank's.
            start = *bankBalance;
            for (const BankSyncLine& line : read.lines)
                *start -= line.amount;
        } else {
            qWarning().noquote() << QStringLiteral("WARNING: the bank balance of %1 does not read; start "
                                                   "balance left as it was")
                                        .arg(account.name());
            qDebug().noquote() << QStringLiteral("bank balance: %1").arg(balance);
        }
    }
    const RecordedTransactions recorded(account, daysOf(read.lines));
    QList<BankSyncLine> remaining;
    remaining.reserve(read.lines.size());
    for (const BankSyncLine& line : read.lines)
        if (!recorded.recordsLine(line))
            remaining.append(line);
    mergeBankSyncLines(account, remaining, lineDone);
    if (start)
        account.setStartBalance(*start);
    saveContext(account);
    return {account.name(), lines.size(), read.refused, read.problem, true, false};
}

BankSyncPullResult::AccountLines BankMerge::importPlaidTransactions(Account& account, const QJsonArray& lines,
                                                                    const LineDone& lineDone) {
    const BankSyncLineReader::Lines read = BankSyncLineReader::readLines(account, lines);
    mergeBankSyncLines(account, linesNotYetStored(account, read.lines), lineDone);
    saveContext(account);
    return {account.name(), lines.size(), read.refused, read.problem, false, false};
}

bool BankMerge::isDuplicateTransactionBankSync(const Account& account, const BankSyncLine& line) {
    DayRange days;
    days.include(line.date);
    return RecordedTransactions(account, days).recordsLine(line);
}

QString BankMerge::capitalized(const QString& text) {
    QString result = text.isNull() ? QString() : QStringLiteral("");
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar character : text) {
        if (character.isSpace()) {
            result.append(character);
            wordStart = true;
            continue;
        }
        result.append(wordStart ? character.toUpper() : character.toLower());
        wordStart = false;
    }
    return result;
}
