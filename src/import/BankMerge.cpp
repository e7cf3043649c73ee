#include "import/BankMerge.h"

#include "import/ActivityCleanup.h"
#include "import/AmountParser.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/PayeeMatching.h"
#include "model/Transaction.h"
#include "model/helpers/StringExtensions.h"
#include "platform/analytics/Analytics.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/Predicate.h"

#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kPendingMatchDays = 15;
constexpr int kBankSyncDuplicateDays = 7;

// An amount as a key of equal values: whole cents as an integer, any other amount as its canonical text.
// Worked out once per line: a large file's lines are looked up several times.
struct AmountKey {
    int64_t cents = 0;
    QString other;
    bool operator==(const AmountKey&) const = default;
};
size_t qHash(const AmountKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.cents, key.other);
}

AmountKey amountKey(const Decimal& amount) {
    const Decimal scaled = amount * Decimal(100);
    const std::optional<int64_t> cents = scaled.toInt64();
    if (cents && Decimal(*cents) == scaled)
        return {*cents, QString()};
    return {0, amount.toString()}; // canonical: equal values give equal texts
}

// Title, amount and day of a bank line.
struct LineKey {
    QString title;
    AmountKey amount;
    int64_t day = 0;
    bool operator==(const LineKey&) const = default;
};
size_t qHash(const LineKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.title, key.amount, key.day);
}

// The identity of a line the bank names by its fitID: the fitID together with the amount. A bank that
// gives two different amounts one fitID has made two transactions, and neither is lost.
struct FitIDKey {
    QString fitID;
    AmountKey amount;
    bool operator==(const FitIDKey&) const = default;
};
size_t qHash(const FitIDKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.fitID, key.amount);
}

// The keys a line of a file or a stored bank line is known by: its fitID with its amount (none without
// a fitID), and its title, amount and day (none without a title, amount or day).
struct BankLineKeys {
    std::optional<FitIDKey> fitID;
    std::optional<LineKey> line;
};

BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<Decimal>& amount, const std::optional<Date>& date) {
    BankLineKeys keys;
    if (!amount)
        return keys;
    const AmountKey amountOf = amountKey(*amount);
    if (fitID)
        keys.fitID = FitIDKey{*fitID, amountOf};
    if (!title.isNull() && date)
        keys.line = LineKey{title, amountOf, date->toMSecsSinceEpoch()};
    return keys;
}

// A text that is never none: a transaction with bank fields always has a bank title, empty when the bank
// gives no name, so that it can be saved.
QString presentText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString bankName(const ActivityLine& line) {
    return presentText(line.name.value_or(QString()));
}

// The bank fields of one stored transaction of the account, as keys.
BankLineKeys storedBankLine(const ObjectContext::ValueRow& row) {
    const QVariantList& values = row.values;
    const QString fitID = values[0].toString();
    return bankLineKeys(fitID.isNull() ? std::nullopt : std::optional<QString>(fitID), values[1].toString(),
                        values[2].isValid() ? std::optional<Decimal>(values[2].value<Decimal>())
                                            : std::nullopt,
                        values[3].isValid() ? std::optional<Date>(values[3].value<Date>()) : std::nullopt);
}

// The first and the last of a set of days; none while the set is empty.
struct DayRange {
    std::optional<Date> first;
    std::optional<Date> last;
    void include(const Date& day) {
        if (!first || day.isEarlierThan_DL(*first))
            first = day;
        if (!last || day.isLaterThan_DL(*last))
            last = day;
    }
};

const QStringList& bankFieldKeys() {
    static const QStringList keys{QStringLiteral("ofxFitID"), QStringLiteral("ofxTitle"),
                                  QStringLiteral("ofxAmount"), QStringLiteral("ofxDate")};
    return keys;
}

// The bank fields of the account's transactions that can make a line of the file a duplicate, read
// without making a record of each: a stored line matches by its bank day, which lies within the file's
// days, or by its fitID, whatever its bank day so long as it has one. Both are found in one query
// through the bank fields' own indexes, so that a stored line found both ways is read once; then they are
// kept for this account: an account holds many more transactions than an import changes, and most of a
// store's transactions can be one account's, so walking the account's rows costs more than the rows of
// the file's days and identifiers in every account. In the order the transactions were made.
QList<BankLineKeys> storedBankLines(const Account& account, const DayRange& days,
                                    const QSet<QString>& fitIDs) {
    const std::optional<Date>& first = days.first;
    const std::optional<Date>& last = days.last;
    ObjectContext& context = *account.managedObjectContext();
    QStringList keys = bankFieldKeys();
    keys.append(QStringLiteral("account"));
    const QVariant accountRow(account.objectID().rowID());
    QList<Predicate> found;
    if (first)
        found.append(Key(QStringLiteral("ofxDate")).between(*first, *last));
    if (!fitIDs.isEmpty())
        found.append(Predicate::in(QStringLiteral("ofxFitID"), QVariantList(fitIDs.cbegin(), fitIDs.cend())));
    if (found.isEmpty())
        return {};
    QList<ObjectContext::ValueRow> rows;
    constexpr qsizetype kBankDay = 3;
    context.fetchValues(FetchRequest::forEntity(Transaction::entityName(), Predicate::orPredicate(found)),
                        keys, [&](qint64 rowID, QVariantList& values) {
                            if (values.takeLast() == accountRow && values[kBankDay].isValid())
                                rows.append({rowID, std::move(values)});
                        });
    std::sort(
        rows.begin(), rows.end(),
        [](const ObjectContext::ValueRow& a, const ObjectContext::ValueRow& b) { return a.rowID < b.rowID; });
    QList<BankLineKeys> stored;
    stored.reserve(rows.size());
    for (const ObjectContext::ValueRow& row : rows)
        stored.append(storedBankLine(row));
    return stored;
}

QList<BankLineKeys> storedBankLines(const Account& account, const QList<ActivityLine>& lines) {
    DayRange days;
    QSet<QString> fitIDs;
    for (const ActivityLine& line : lines) {
        if (line.date)
            days.include(*line.date);
        if (line.fitID)
            fitIDs.insert(*line.fitID);
    }
    return storedBankLines(account, days, fitIDs);
}

bool accountIsEmpty(const Account& account) {
    FetchRequest request =
        FetchRequest::forEntity(Transaction::entityName(), Key(QStringLiteral("account")) == &account);
    request.fetchLimit = 1;
    return account.managedObjectContext()->fetchValues(request, {}).isEmpty();
}

// The account's pending transactions (flagged, without bank fields) that a line of the file can take:
// those dated within the matching window of the file's days. Found through the account's days; in the
// order they were made.
QList<Transaction*> pendingTransactions(const Account& account, const DayRange& days) {
    if (!days.first)
        return {};
    const Predicate pending =
        Key(QStringLiteral("account")) == &account &&
        Key(QStringLiteral("date"))
            .between(days.first->daysAgo_DL(kPendingMatchDays), days.last->daysLater_DL(kPendingMatchDays)) &&
        Key(QStringLiteral("isFlagged")) == true && Key(QStringLiteral("ofxAmount")).isNull();
    QList<Transaction*> found = account.managedObjectContext()->fetch<Transaction>(
        FetchRequest::forEntity(Transaction::entityName(), pending));
    // The nearest candidate wins and, among equally near ones, the one made first.
    std::sort(found.begin(), found.end(), [](const Transaction* a, const Transaction* b) {
        return a->objectID().rowID() < b->objectID().rowID();
    });
    return found;
}

QList<Transaction*> pendingTransactions(const Account& account, const QList<const ActivityLine*>& lines) {
    DayRange days;
    for (const ActivityLine* line : lines)
        days.include(*line->date);
    return pendingTransactions(account, days);
}

// The bank-line identity of every stored transaction: its fitID with its bank amount, and its bank title,
// amount and day. A stored transaction absorbs at most one line through the title, amount and day test;
// lines with the same fitID and amount are all the one transaction the bank names by them.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const QList<BankLineKeys>& stored) : stored_(stored) {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const BankLineKeys& transaction = stored[i];
            if (transaction.fitID)
                byFitID_.insert(*transaction.fitID, i);
            if (!transaction.line)
                continue;
            Slots& counts = byLine_[*transaction.line];
            if (transaction.fitID)
                ++counts.withFitID;
            else
                ++counts.withoutFitID;
        }
    }

    // Takes the stored transaction a line names by its fitID out of the title test, once.
    void absorbFitID(const BankLineKeys& line) {
        if (!line.fitID)
            return;
        const qsizetype index = byFitID_.value(*line.fitID, -1);
        if (index < 0 || absorbedByFitID_.contains(index))
            return;
        absorbedByFitID_.insert(index);
        const BankLineKeys& stored = stored_[index];
        if (!stored.line)
            return;
        auto found = byLine_.find(*stored.line);
        if (found != byLine_.end() && found->withFitID > 0)
            --found->withFitID;
    }

    // `consume`: the stored transaction that makes the line a duplicate stands for no further line.
    bool isDuplicate(const BankLineKeys& line, bool consume) {
        if (line.fitID && byFitID_.contains(*line.fitID))
            return true;
        if (!line.line)
            return false;
        auto found = byLine_.find(*line.line);
        if (found == byLine_.end())
            return false;
        int* slot = nullptr;
        if (line.fitID) {
            // A line with its own fitID can only be a stored transaction that has none.
            if (found->withoutFitID > 0)
                slot = &found->withoutFitID;
        } else if (found->withFitID > 0) {
            slot = &found->withFitID;
        } else if (found->withoutFitID > 0) {
            slot = &found->withoutFitID;
        }
        if (slot == nullptr)
            return false;
        if (consume)
            --*slot;
        return true;
    }

private:
    struct Slots {
        int withoutFitID = 0;
        int withFitID = 0;
    };
    const QList<BankLineKeys>& stored_;
    QHash<FitIDKey, qsizetype> byFitID_; // the last stored transaction of each fitID and amount
    QHash<LineKey, Slots> byLine_;
    QSet<qsizetype> absorbedByFitID_;
};

// The keys of a line of the file; a line without a name has an empty bank title.
BankLineKeys fileLineKeys(const ActivityLine& line) {
    return bankLineKeys(line.fitID, bankName(line), line.amount, line.date);
}

// The account's pending transactions by amount; a matched one leaves the index.
class PendingIndex {
public:
    explicit PendingIndex(const QList<Transaction*>& transactions) {
        for (Transaction* transaction : transactions)
            if (transaction->isPending())
                byAmount_[amountKey(transaction->amount())].append(transaction);
    }

    Transaction* find(const Date& date, const Decimal& amount) const {
        const auto found = byAmount_.constFind(amountKey(amount));
        if (found == byAmount_.constEnd())
            return nullptr;
        const Date earliest = date.daysAgo_DL(kPendingMatchDays);
        const Date latest = date.daysLater_DL(kPendingMatchDays);
        Transaction* nearest = nullptr;
        int64_t nearestDistance = 0;
        for (Transaction* candidate : *found) {
            const Date day = candidate->date();
            if (day.isEarlierThan_DL(earliest) || day.isLaterThan_DL(latest))
                continue;
            const int64_t distance = day.daysAwayFrom_dl(date);
            if (nearest == nullptr || distance < nearestDistance) {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
        return nearest;
    }

    void remove(Transaction* transaction) {
        auto found = byAmount_.find(amountKey(transaction->amount()));
        if (found != byAmount_.end())
            found->removeOne(transaction);
    }

private:
    QHash<AmountKey, QList<Transaction*>> byAmount_;
};

QString withoutTrailingSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QList<CategoryDL*> categoriesOf(const Transaction* transaction) {
    QList<CategoryDL*> categories;
    for (const PlainSplit& part : transaction->splits())
        categories.append(part.category());
    return categories;
}

QString payeeKey(const QString& title) {
    return withoutTrailingSpace(title).toCaseFolded();
}

// The category each payee is used with most, over every transaction of the context: titles equal to the
// payee ignoring case, optionally followed by white space, each categorised part counting once. Built
// once per import for the payees the import will ask about, and kept up to date with the transactions
// the import adds, so that later lines see the earlier ones, without a fetch per line.
class CategorySuggestions {
public:
    // `payees`: every title mostUsedCategoryForName will be asked about.
    CategorySuggestions(ObjectContext& context, const QStringList& payees) : context_(context) {
        for (const QString& payee : payees)
            wanted_.insert(payeeKey(payee));
    }

    CategoryDL* mostUsedCategoryForName(const QString& payee) {
        load();
        const QString trimmed = withoutTrailingSpace(payee);
        const auto found = byTitle_.constFind(trimmed.toCaseFolded());
        if (found == byTitle_.constEnd())
            return nullptr;
        if (trimmed.size() == payee.size())
            return found->tally.mostUsed();
        // The payee's own trailing blanks must be matched too: test each title of the group.
        const IcuRegex matcher = PayeeMatching::sameTitleMatcher(payee);
        UsageTally<CategoryDL> tally;
        for (const Transaction* transaction : found->members)
            if (matcher.contains(transaction->title()))
                for (CategoryDL* category : categoriesOf(transaction))
                    tally.add(category);
        return tally.mostUsed();
    }

    void add(Transaction* transaction) {
        if (!loaded_)
            return; // counted when the index is built
        Group& group = byTitle_[payeeKey(transaction->title())];
        group.members.append(transaction);
        for (CategoryDL* category : categoriesOf(transaction))
            group.tally.add(category);
    }

private:
    struct Group {
        QList<Transaction*> members;
        UsageTally<CategoryDL> tally;
    };

    // The distinct titles are read from the titles' index, without a row or record each; only the
    // categorised transactions of the payees asked about become records, in the order they were made.
    // Uncategorised transactions count nothing.
    void load() {
        if (loaded_)
            return;
        loaded_ = true;
        QVariantList asked;
        bool askedUntitled = false; // a transaction without a title counts for the empty payee
        for (const QVariant& title :
             context_.distinctValues(Transaction::entityName(), QStringLiteral("title"))) {
            if (!wanted_.contains(payeeKey(title.toString())))
                continue;
            if (title.isValid())
                asked.append(title);
            else
                askedUntitled = true;
        }
        if (asked.isEmpty() && !askedUntitled)
            return;
        QList<Predicate> titled;
        if (!asked.isEmpty())
            titled.append(Predicate::in(QStringLiteral("title"), asked));
        if (askedUntitled)
            titled.append(Predicate::isNull(QStringLiteral("title")));
        const Predicate categorised =
            Predicate::orPredicate({Predicate::isNotNull(QStringLiteral("category")),
                                    Predicate::isNotNull(QStringLiteral("splitSet"))});
        QList<Transaction*> transactions = context_.fetch<Transaction>(FetchRequest::forEntity(
            Transaction::entityName(), Predicate::orPredicate(titled) && categorised));
        std::sort(transactions.begin(), transactions.end(), [](const Transaction* a, const Transaction* b) {
            return a->objectID().rowID() < b->objectID().rowID();
        });
        for (Transaction* transaction : transactions)
            add(transaction);
    }

    ObjectContext& context_;
    QSet<QString> wanted_;
    bool loaded_ = false;
    QHash<QString, Group> byTitle_;
};

Transaction* insertTransaction(Account& account) {
    return Transaction::insertInContext(*account.managedObjectContext());
}

// A new flagged imported transaction with the bank fields already set; amount, day and category follow.
// The category comes after the amount: an unsplit transaction carries its whole amount in one category.
// The category is looked up before the transaction exists, so that it does not count itself.
void finishNewTransaction(Account& account, Transaction* transaction, const QString& title,
                          CategoryDL* category, CategorySuggestions& suggestions) {
    transaction->setTitle(title);
    transaction->setAmount(*transaction->ofxAmount());
    transaction->setDate(transaction->ofxDate());
    transaction->setSingleCategory(category);
    transaction->setIsImported(true);
    transaction->setIsFlagged(true);
    transaction->setAccount(&account);
    suggestions.add(transaction);
}

void setBankFields(Transaction* transaction, const ActivityLine& line) {
    transaction->setOfxAmount(line.amount);
    transaction->setOfxCheckNumber(line.checkNumber);
    transaction->setOfxDate(line.date);
    transaction->setOfxFitID(line.fitID.value_or(QString()));
    transaction->setOfxTitle(bankName(line));
}

bool hasMoreThanTwoDecimals(const Decimal& amount) {
    return amount.rounded(2) != amount;
}

// The one account record, cleaned up and checked; raises before anything in the account changes except
// the date order the clean-up may have guessed.
ActivityAccount& preparedRecord(Account& account, ActivityDictionary& dictionary) {
    const QString& format = dictionary.format;
    if (format != QLatin1String("ofx") && format != QLatin1String("qif") && format != QLatin1String("csv"))
        throw DLParseException(QStringLiteral("The file's format \"%1\" cannot be imported.").arg(format));
    if (dictionary.accounts.isEmpty())
        throw DLParseException(QStringLiteral("The file holds no account to import."));
    if (dictionary.accounts.size() > 1)
        throw DLParseException(QStringLiteral("The file holds %1 accounts; choose one to import.")
                                   .arg(dictionary.accounts.size()));

    ImportAccountSettings settings;
    settings.qifDateOrder = dateOrderFromText(account.qifDateOrder());
    settings.specialBank = account.specialBank();
    const auto storeDateOrder = [&] {
        if (settings.qifDateOrder && dateOrderFromText(account.qifDateOrder()) != settings.qifDateOrder)
            account.setQifDateOrder(dateOrderText(*settings.qifDateOrder));
    };
    try {
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
    } catch (...) {
        storeDateOrder();
        throw;
    }
    storeDateOrder();

    ActivityAccount& record = dictionary.accounts.first();
    for (const ActivityLine& line : record.lines()) {
        const QString shown = ImportException::excerpt(line.name.value_or(QString()));
        if (!line.date)
            throw DLParseException(QStringLiteral("The transaction \"%1\" has no date.").arg(shown));
        if (hasMoreThanTwoDecimals(line.amount))
            throw DLParseException(QStringLiteral("The amount %1 of the transaction \"%2\" has more than two "
                                                  "decimals.")
                                       .arg(line.amount.toString(), shown));
    }
    return record;
}

void setStartBalanceOfEmptyAccount(Account& account, bool accountIsEmpty,
                                   const ActivityDictionary& dictionary, const ActivityAccount& record,
                                   const QList<const ActivityLine*>& lines) {
    if (dictionary.format != QLatin1String("ofx") || !record.ledgerBalance || !accountIsEmpty)
        return;
    Decimal balance = *record.ledgerBalance;
    for (const ActivityLine* line : lines)
        balance -= line->amount;
    account.setStartBalance(balance);
}

// An amount of the bank-sync service: a plain decimal with a point and at most two decimals, never an
// exponent that could make a number no balance can be added to.
std::optional<Decimal> bankSyncAmount(const QString& text) {
    if (text.contains(QLatin1Char(',')))
        return std::nullopt;
    QString problem;
    return AmountParser::readPlainAmount(text, problem);
}

void saveContext(Account& account) {
    Error error;
    if (!account.managedObjectContext()->save(&error))
        qWarning().noquote() << QStringLiteral("WARNING: bank-sync import into %1 was not saved: %2")
                                    .arg(account.name(), error.localizedDescription);
}

// The lines of one account's entry that read, and how many did not, with the first one's reason.
struct ReadLines {
    QList<BankSyncLine> lines;
    qint64 refused = 0;
    QString problem;
};

ReadLines readBankSyncLines(const Account& account, const QJsonArray& lines) {
    ReadLines read;
    read.lines.reserve(lines.size());
    for (const QJsonValue& value : lines) {
        QString problem;
        if (const std::optional<BankSyncLine> line = BankMerge::readBankSyncLine(value, &problem)) {
            read.lines.append(*line);
            continue;
        }
        if (read.refused++ == 0) {
            read.problem = problem;
            // The line itself holds the person's payee and amount: it goes to the debug log only.
            qDebug().noquote() << QString::fromUtf8(
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
        }
    }
    if (read.refused > 0)
        qWarning().noquote() << QStringLiteral("WARNING: %1 of %2 bank-sync lines for %3 do not read (%4); "
                                               "the others are imported")
                                    .arg(read.refused)
                                    .arg(lines.size())
                                    .arg(account.name(), read.problem);
    return read;
}

DayRange daysOf(const QList<BankSyncLine>& lines) {
    DayRange days;
    for (const BankSyncLine& line : lines)
        days.include(line.date);
    return days;
}

// The account's transactions that are not pending, as the days they are dated on by their amount: what
// the lines of a first pull are checked against, read once for the pull's days and the window around
// them, so that a line is looked up instead of walking every transaction of the account.
class RecordedTransactions {
public:
    RecordedTransactions(const Account& account, const DayRange& days) {
        if (!days.first)
            return;
        const Predicate dated = Key(QStringLiteral("account")) == &account &&
                                Key(QStringLiteral("date"))
                                    .between(days.first->daysAgo_DL(kBankSyncDuplicateDays),
                                             days.last->daysLater_DL(kBankSyncDuplicateDays));
        const QStringList keys{QStringLiteral("amount"), QStringLiteral("date"), QStringLiteral("isFlagged"),
                               QStringLiteral("ofxAmount")};
        account.managedObjectContext()->fetchValues(
            FetchRequest::forEntity(Transaction::entityName(), dated), keys,
            [&](qint64, QVariantList& values) {
                const bool pending = values[2].toBool() && !values[3].isValid();
                if (pending || !values[0].isValid() || !values[1].isValid())
                    return;
                daysByAmount_[amountKey(values[0].value<Decimal>())].append(
                    values[1].value<Date>().toMSecsSinceEpoch());
            });
        for (QList<int64_t>& daysOfAmount : daysByAmount_)
            std::sort(daysOfAmount.begin(), daysOfAmount.end());
    }

    // One of them has the line's amount and lies from kBankSyncDuplicateDays before the line's day to as
    // many after, both ends included.
    bool recordsLine(const BankSyncLine& line) const {
        const auto found = daysByAmount_.constFind(amountKey(line.amount));
        if (found == daysByAmount_.constEnd())
            return false;
        const int64_t earliest = line.date.daysAgo_DL(kBankSyncDuplicateDays).toMSecsSinceEpoch();
        const int64_t latest = line.date.daysLater_DL(kBankSyncDuplicateDays).toMSecsSinceEpoch();
        const auto nearest = std::lower_bound(found->cbegin(), found->cend(), earliest);
        return nearest != found->cend() && *nearest <= latest;
    }

private:
    QHash<AmountKey, QList<int64_t>> daysByAmount_;
};

// The lines of a later pull that the account does not hold yet. A line the bank sends again is the
// transaction made of it, found by its bank title, amount and day; each stored transaction stands for one
// line, so that two equal lines of one day are both kept until both are stored. The amount alone would
// not do here: a charge repeated within a week (a weekly subscription, a daily coffee) is a new line.
QList<BankSyncLine> linesNotYetStored(const Account& account, const QList<BankSyncLine>& lines) {
    const QList<BankLineKeys> stored = storedBankLines(account, daysOf(lines), {});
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
    PendingIndex pending(pendingTransactions(account, daysOf(lines)));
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
        Transaction* transaction = insertTransaction(account);
        transaction->setOfxAmount(line.amount);
        transaction->setOfxDate(line.date);
        transaction->setOfxTitle(line.name);
        finishNewTransaction(account, transaction, line.name, category, suggestions);
    }
}

} // namespace

QVariantMap ImportResult::toVariantMap() const {
    return {{QStringLiteral("duplicate"), duplicate},
            {QStringLiteral("new"), added},
            {QStringLiteral("matched"), matched}};
}

ImportResult BankMerge::importTransactions(Account& account, ActivityDictionary& dictionary,
                                           const Progress& progress) {
    ActivityAccount& record = preparedRecord(account, dictionary);
    const QList<ActivityLine>& lines = record.lines();
    const qint64 total = lines.size();
    const auto report = [&](qint64 handled) {
        if (progress && !progress(handled, total))
            throw ImportAbort();
    };
    report(0);
    const QList<BankLineKeys> stored = storedBankLines(account, lines);

    ImportResult result;
    QList<const ActivityLine*> kept;
    kept.reserve(lines.size());
    {
        QList<BankLineKeys> keys;
        keys.reserve(lines.size());
        for (const ActivityLine& line : lines)
            keys.append(fileLineKeys(line));
        DuplicateIndex duplicates(stored);
        for (const BankLineKeys& line : keys)
            duplicates.absorbFitID(line);
        QSet<FitIDKey> keptFitIDs;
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
            }
        }
    }

    // Only the lines that become transactions count, so the balance ends equal to the bank's ledger. The
    // start balance is set after the last line, so that it is saved with the part that completes them.
    const bool wasEmpty = accountIsEmpty(account);

    PendingIndex pending(pendingTransactions(account, kept));
    // Banks write their payees in capitals; a file this program exported holds the person's own titles.
    const bool titlesAsWritten = dictionary.exportDateOrder.has_value();
    const auto titleOf = [titlesAsWritten](const QString& name) {
        return titlesAsWritten ? name : capitalized(name);
    };
    QStringList payees;
    for (const ActivityLine* line : kept)
        payees.append(titleOf(bankName(*line)));
    CategorySuggestions suggestions(*account.managedObjectContext(), payees);
    // The lines that match no pending transaction become new ones, at most every kept line.
    account.managedObjectContext()->reserveRowsForInserts(Transaction::entityName(), kept.size());
    for (const ActivityLine* line : kept) {
        // Duplicates were handled in one pass before the first kept line.
        report(result.duplicate + result.matched + result.added);
        if (Transaction* match = pending.find(*line->date, line->amount)) {
            pending.remove(match);
            setBankFields(match, *line);
            match->setCheckNumber(match->ofxCheckNumber());
            if (isBlank_dl(match->title()) || match->title().isNull()) {
                match->setTitle(titleOf(match->ofxTitle()));
                suggestions.add(match);
            }
            match->setIsFlagged(false);
            ++result.matched;
            continue;
        }
        const QString title = titleOf(bankName(*line));
        CategoryDL* category = suggestions.mostUsedCategoryForName(title);
        Transaction* transaction = insertTransaction(account);
        setBankFields(transaction, *line);
        transaction->setCheckNumber(transaction->ofxCheckNumber());
        finishNewTransaction(account, transaction, title, category, suggestions);
        ++result.added;
    }
    setStartBalanceOfEmptyAccount(account, wasEmpty, dictionary, record, kept);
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

bool BankMerge::reconcileTransactions(Account& account, ActivityDictionary& dictionary,
                                      ReconcileFindings* findings) {
    ActivityAccount& record = preparedRecord(account, dictionary);
    QList<const ActivityLine*> lines;
    for (const ActivityLine& line : record.lines())
        lines.append(&line);
    ReconcileFindings found;
    setStartBalanceOfEmptyAccount(account, account.transactions().isEmpty(), dictionary, record, lines);
    if (account.transactions().isEmpty() && record.ledgerBalance &&
        dictionary.format == QLatin1String("ofx")) {
        found.startBalanceSet = account.startBalance();
        found.ledgerBalance = record.ledgerBalance;
    }

    qDebug().noquote() << "0------";
    QList<Transaction*> ledger = clearedTransactionsSince(account, Date::dateWithYear_DL(2019, 1, 1));
    for (const ActivityLine* line : lines) {
        const auto match = std::find_if(ledger.begin(), ledger.end(),
                                        [&](const Transaction* t) { return t->amount() == line->amount; });
        if (match != ledger.end()) {
            ledger.erase(match);
            continue;
        }
        found.unmatchedFileLines.append({*line->date, line->name.value_or(QString()), line->amount});
        const QList<Transaction*> all = account.transactions();
        if (std::any_of(all.cbegin(), all.cend(),
                        [&](const Transaction* t) { return t->isFlagged() && t->amount() == line->amount; }))
            ++found.unmatchedAwaitingReview;
        qDebug().noquote() << QStringLiteral("NO MATCH: %1 %2 %3")
                                  .arg(line->date->toDayString(), line->name.value_or(QString()),
                                       line->amount.toString());
    }
    qDebug().noquote() << "---- NO MATCH LEGER -----";
    for (const Transaction* transaction : ledger) {
        found.unmatchedTransactions.append(
            {transaction->date(), transaction->title(), transaction->amount()});
        qDebug().noquote()
            << QStringLiteral("NO MATCH: %1 %2").arg(transaction->title(), transaction->amount().toString());
    }
    if (findings)
        *findings = std::move(found);
    return false;
}

bool BankMerge::isDuplicateTransaction(const Account& account, const ActivityLine& line,
                                       const QString& type) {
    Q_UNUSED(type)
    const QList<BankLineKeys> stored = storedBankLines(account, {line});
    DuplicateIndex duplicates(stored);
    return duplicates.isDuplicate(fileLineKeys(line), false);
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

QList<Transaction*> BankMerge::clearedTransactionsSince(const Account& account, const Date& day) {
    QList<Transaction*> cleared;
    for (Transaction* transaction : account.transactions())
        if (!transaction->isFlagged() && transaction->date().isOnOrAfter_dl(day))
            cleared.append(transaction);
    return cleared;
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
    const ReadLines read = readBankSyncLines(account, lines);
    // Set after the last line, so that it is saved with the part that completes them.
    std::optional<Decimal> start;
    if (accountIsEmpty(account)) {
        if (const std::optional<Decimal> bankBalance = bankSyncAmount(balance)) {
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
    const ReadLines read = readBankSyncLines(account, lines);
    mergeBankSyncLines(account, linesNotYetStored(account, read.lines), lineDone);
    saveContext(account);
    return {account.name(), lines.size(), read.refused, read.problem, false, false};
}

bool BankMerge::isDuplicateTransactionBankSync(const Account& account, const BankSyncLine& line) {
    DayRange days;
    days.include(line.date);
    return RecordedTransactions(account, days).recordsLine(line);
}

std::optional<BankSyncLine> BankMerge::readBankSyncLine(const QJsonValue& value, QString* problem) {
    const auto refuse = [problem](const QString& reason) -> std::optional<BankSyncLine> {
        if (problem)
            *problem = reason;
        return std::nullopt;
    };
    const QJsonObject object = value.toObject();
    const QJsonValue amountValue = object.value(QStringLiteral("amount"));
    const QJsonValue dateValue = object.value(QStringLiteral("date"));
    const std::optional<Decimal> amount =
        amountValue.isString() ? bankSyncAmount(amountValue.toString()) : std::nullopt;
    if (!amount)
        return refuse(QStringLiteral("an amount that is not a plain decimal of at most two decimals"));
    const std::optional<Date> date =
        dateValue.isString() ? parseDate(dateValue.toString(), QStringLiteral("yyyy-MM-dd")) : std::nullopt;
    if (!date)
        return refuse(QStringLiteral("a date that is not a day written as year-month-day"));
    return BankSyncLine{amount->negate_dl(), *date,
                        presentText(object.value(QStringLiteral("name")).toString())};
}

std::optional<Date> BankMerge::parseDate(const QString& text, const QString& format) {
    DLDateFormatter formatter = Date::defaultDateFormatter_DL();
    formatter.setDateFormat(format);
    return formatter.dateFromString(text);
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
