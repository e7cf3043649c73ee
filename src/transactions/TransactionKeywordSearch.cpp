#include "transactions/TransactionKeywordSearch.h"

#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/TextFolding.h"

#include <QHash>

#include <algorithm>

namespace {
enum TransactionValue { kTitle, kNotes, kCategory, kSplitSet, kAmount };
enum SplitValue { kPartSet, kPartCategory };

qint64 linkOf(const QVariant& value) {
    return value.isValid() ? value.toLongLong() : 0;
}

// Folding is done one field at a time (payees and category names repeat, so each distinct text is
// folded once); the folded fields joined by blanks are the folded keywords, since folding never reaches
// across a blank.
class Folder {
public:
    const QString& fold(const QString& text) {
        auto found = cache_.constFind(text);
        if (found == cache_.constEnd())
            found = cache_.insert(text, TextFolding::fold(text));
        return *found;
    }

private:
    QHash<QString, QString> cache_;
};
} // namespace

QList<ObjectID> TransactionKeywordSearch::matching(const QString& text, const ObjectID& account,
                                                   ObjectContext& context) {
    const QString needle = TextFolding::fold(text);
    if (needle.isEmpty())
        return {};
    const QString storeID = context.store().identifier();
    std::optional<Predicate> ofAccount;
    std::optional<Predicate> partsOfAccount;
    if (!account.isNull()) {
        const ObjectID accountID(storeID, QStringLiteral("Account"), account.rowID());
        ofAccount = Key(QStringLiteral("account")) == accountID;
        partsOfAccount = Key(QStringLiteral("splitSet.transaction.account")) == accountID;
    }

    // The amount is written with digits and a point only, after a blank that ends the text before it: a
    // text without either can only be found before it, and the amounts need not be written.
    const bool needleReachesAmounts = std::any_of(needle.cbegin(), needle.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    });

    Folder folder;
    QHash<qint64, QString> categoryNames; // folded
    for (const ObjectContext::ValueRow& row :
         context.fetchValues(FetchRequest::forEntity(QStringLiteral("Category")), {QStringLiteral("name")}))
        categoryNames.insert(row.rowID, folder.fold(row.values[0].toString()));

    // The category names of each split set's parts, in the order the parts were made.
    QHash<qint64, QString> partNames;
    for (const ObjectContext::ValueRow& row :
         context.fetchValues(FetchRequest::forEntity(QStringLiteral("Split"), partsOfAccount),
                             {QStringLiteral("splitSet"), QStringLiteral("category")})) {
        const qint64 category = linkOf(row.values[kPartCategory]);
        if (category == 0 || !categoryNames.contains(category))
            continue;
        QString& names = partNames[linkOf(row.values[kPartSet])];
        names += categoryNames.value(category);
        names += QLatin1Char(' ');
    }

    QStringList transactionKeys{QStringLiteral("title"), QStringLiteral("notes"), QStringLiteral("category"),
                                QStringLiteral("splitSet")};
    if (needleReachesAmounts)
        transactionKeys.append(QStringLiteral("amount"));
    QList<ObjectID> found;
    QString keywords;
    const auto appendWord = [&keywords](const QString& folded) {
        keywords += folded;
        keywords += QLatin1Char(' ');
    };
    context.fetchValues(FetchRequest::forEntity(QStringLiteral("Transaction"), ofAccount), transactionKeys,
                        [&](qint64 rowID, QVariantList& values) {
                            keywords.clear();
                            if (const QString title = values[kTitle].toString(); !title.isNull())
                                appendWord(folder.fold(title));
                            const qint64 splitSet = linkOf(values[kSplitSet]);
                            if (splitSet != 0) {
                                keywords += partNames.value(splitSet);
                            } else if (const auto category =
                                           categoryNames.constFind(linkOf(values[kCategory]));
                                       category != categoryNames.cend()) {
                                appendWord(*category);
                            }
                            if (const QString notes = values[kNotes].toString(); !notes.isNull())
                                appendWord(folder.fold(notes));
                            if (needleReachesAmounts) {
                                const Decimal amount =
                                    values[kAmount].isValid() ? values[kAmount].value<Decimal>() : Decimal();
                                keywords += amount.absolute_dl().toStringWithFractionDigits(2);
                            }
                            if (keywords.contains(needle))
                                found.append(ObjectID(storeID, QStringLiteral("Transaction"), rowID));
                        });
    return found;
}
