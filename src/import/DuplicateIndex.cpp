#include "import/DuplicateIndex.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/Predicate.h"

#include <algorithm>

namespace {

// The bank fields of one stored transaction of the account, as keys.
BankLineKeys storedBankLine(const ObjectContext::ValueRow& row) {
    const QVariantList& values = row.values;
    const QString fitID = values[0].toString();
    return bankLineKeys(fitID.isNull() ? std::nullopt : std::optional<QString>(fitID), values[1].toString(),
                        values[2].isValid() ? std::optional<Decimal>(values[2].value<Decimal>())
                                            : std::nullopt,
                        values[3].isValid() ? std::optional<Date>(values[3].value<Date>()) : std::nullopt);
}

const QStringList& bankFieldKeys() {
    static const QStringList keys{QStringLiteral("ofxFitID"), QStringLiteral("ofxTitle"),
                                  QStringLiteral("ofxAmount"), QStringLiteral("ofxDate")};
    return keys;
}

} // namespace

DuplicateIndex::DuplicateIndex(const QList<BankLineKeys>& stored) : stored_(stored) {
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

void DuplicateIndex::absorbFitID(const BankLineKeys& line) {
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
    // Many rows: the store hands them over as it finds them, and they are put in order of rows here.
    FetchRequest request = FetchRequest::forEntity(Transaction::entityName(), Predicate::orPredicate(found));
    request.inAnyOrder = true;
    context.fetchValues(request, keys, [&](qint64 rowID, QVariantList& values) {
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

QList<BankLineKeys> DuplicateIndex::storedBankLines(const Account& account,
                                                    const QList<ActivityLine>& lines) {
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
