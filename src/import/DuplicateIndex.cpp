#include "import/DuplicateIndex.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"
#include "platform/data/SqlConnection.h"
#include "platform/data/ValueCodec.h"

#include <QSet>

#include <algorithm>

namespace {

// The bank fields of one stored transaction (the columns after its row: fitID, title, amount, day), as
// keys, read from the stored text as records would read it: an amount or a day that does not read is none.
BankLineKeys storedBankLine(const SqlStatement& row) {
    std::optional<QString> fitID;
    if (!row.isNull(1))
        fitID = row.textValue(1);
    const QString title = row.isNull(2) ? QString() : row.textValue(2);
    const std::optional<AmountKey> amount = row.isNull(3) ? std::nullopt : amountKey(row.textView(3));
    return bankLineKeys(fitID, title, amount, ValueCodec::dayFromStoredText(row.textView(4)));
}

struct StoredRow {
    qint64 rowID;
    BankLineKeys keys;
};

// The stored lines of the account the request finds, with a bank day.
QList<StoredRow> storedRowsOfAccount(ObjectContext& context, const Account& account, const Predicate& found) {
    static const QStringList keys{QStringLiteral("ofxFitID"), QStringLiteral("ofxTitle"),
                                  QStringLiteral("ofxAmount"), QStringLiteral("ofxDate"),
                                  QStringLiteral("account")};
    constexpr int kBankDay = 4;
    constexpr int kAccount = 5;
    const qint64 accountRow = account.objectID().rowID();
    QList<StoredRow> rows;
    // Many rows: the store hands them over as it finds them, and they are put in order of rows here.
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), found);
    request.inAnyOrder = true;
    context.fetchStoredValues(request, keys, [&](qint64 rowID, const SqlStatement& row) {
        if (!row.isNull(kAccount) && row.intValue(kAccount) == accountRow &&
            ValueCodec::dayFromStoredText(row.textView(kBankDay)))
            rows.append({rowID, storedBankLine(row)});
    });
    std::sort(rows.begin(), rows.end(),
              [](const StoredRow& a, const StoredRow& b) { return a.rowID < b.rowID; });
    return rows;
}

} // namespace

DuplicateIndex::DuplicateIndex(const QList<BankLineKeys>& stored) {
    byLine_.reserve(stored.size());
    for (const BankLineKeys& transaction : stored) {
        if (!transaction.line)
            continue;
        Slots& counts = byLine_[*transaction.line];
        if (transaction.fitID)
            ++counts.withFitID;
        else
            ++counts.withoutFitID;
    }
    // Every line's slots are in place: nothing is inserted into byLine_ from here on, so they stay where
    // they are, and the fitID of each stored line points at its line's slots.
    byFitID_.reserve(stored.size());
    for (const BankLineKeys& transaction : stored) {
        if (!transaction.fitID)
            continue;
        Slots* line = transaction.line ? &*byLine_.find(*transaction.line) : nullptr;
        byFitID_.insert(*transaction.fitID, {line, false});
    }
}

void DuplicateIndex::absorbFitID(const BankLineKeys& line) {
    if (!line.fitID)
        return;
    const auto named = byFitID_.find(*line.fitID);
    if (named == byFitID_.end() || named->absorbed)
        return;
    named->absorbed = true;
    if (named->line != nullptr && named->line->withFitID > 0)
        --named->line->withFitID;
}

bool DuplicateIndex::isDuplicate(const BankLineKeys& line, bool consume) {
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

QList<BankLineKeys> DuplicateIndex::storedBankLines(const Account& account, const DayRange& days,
                                                    const QList<BankLineKeys>& lines) {
    ObjectContext& context = *account.managedObjectContext();
    const std::optional<Date>& first = days.first;
    const std::optional<Date>& last = days.last;
    QList<StoredRow> withinDays;
    if (first)
        withinDays =
            storedRowsOfAccount(context, account, Key(QStringLiteral("ofxDate")).between(*first, *last));
    QSet<FitIDKey> found;
    found.reserve(withinDays.size());
    for (const StoredRow& row : withinDays)
        if (row.keys.fitID)
            found.insert(*row.keys.fitID);
    // A fitID given twice is asked twice: the store answers each row once all the same.
    QVariantList fitIDs;
    for (const BankLineKeys& line : lines)
        if (line.fitID && !found.contains(*line.fitID))
            fitIDs.append(line.fitID->fitID);
    QList<StoredRow> otherDays;
    if (!fitIDs.isEmpty()) {
        Predicate named = Predicate::in(QStringLiteral("ofxFitID"), fitIDs);
        if (first)
            named = named && !Key(QStringLiteral("ofxDate")).between(*first, *last);
        otherDays = storedRowsOfAccount(context, account, named);
    }
    QList<BankLineKeys> stored;
    stored.reserve(otherDays.size() + withinDays.size());
    for (QList<StoredRow>* rows : {&otherDays, &withinDays})
        for (StoredRow& row : *rows)
            stored.append(std::move(row.keys));
    return stored;
}
