#include "import/AccountExport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "model/TransactionOrder.h"
#include "model/helpers/StringExtensions.h"

#include <QSaveFile>

#include <algorithm>

namespace {

QString dayText(const Date& day, const QString& pattern) {
    return day.toQDate().toString(pattern);
}

QString categoryName(const CategoryDL* category) {
    return category == nullptr ? QString() : category->name();
}

bool isPending(const Transaction& transaction) {
    return transaction.isFlagged() && !transaction.ofxAmount().has_value();
}

// A QIF record is read line by line: a line break inside a value would start a bogus field.
QString qifValue(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

QList<Transaction*> AccountExport::orderedTransactions(const Account& account) {
    struct Entry {
        TransactionOrder::Key key;
        Transaction* transaction;
    };
    QList<Entry> entries;
    const QList<Transaction*> transactions = account.transactions();
    entries.reserve(transactions.size());
    for (Transaction* transaction : transactions)
        entries.append({{transaction->date(), transaction->sortKey(), transaction->rowID()}, transaction});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return TransactionOrder::precedesInDefaultOrder(a.key, b.key);
    });
    QList<Transaction*> ordered;
    ordered.reserve(entries.size());
    for (const Entry& entry : entries)
        ordered.append(entry.transaction);
    return ordered;
}

QList<PlainSplit> AccountExport::splits(const Transaction& transaction) {
    QList<PlainSplit> parts;
    if (const SplitSet* set = transaction.splitSet()) {
        for (const Split* split : set->splits())
            parts.append(PlainSplit(split->category(), split->amount()));
    }
    if (parts.isEmpty())
        parts.append(PlainSplit(transaction.category(), transaction.amount()));
    return parts;
}

QString AccountExport::csvEscapedString(const QString& text) {
    if (text.isEmpty())
        return QString(QLatin1String(""));
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString AccountExport::stringForTransaction(const Transaction& transaction, const PlainSplit& split) {
    return QStringLiteral("%1,%2,%3,%4,%5\n")
        .arg(dayText(transaction.date(), QStringLiteral("MM/dd/yyyy")), csvEscapedString(transaction.title()),
             csvEscapedString(categoryName(split.category())),
             csvEscapedString(isPresent_dl(transaction.notes()) ? transaction.notes() : QString()),
             split.amount().toString());
}

QString AccountExport::exportTransactionsToCSV(const Account& account) {
    QString text = QStringLiteral("Date,Title,Category,Note,Amount\n");
    for (const Transaction* transaction : orderedTransactions(account))
        for (const PlainSplit& split : splits(*transaction))
            text += stringForTransaction(*transaction, split);
    return text;
}

QString AccountExport::exportTransactionsToQIF(const Account& account) {
    QString text = QStringLiteral("!Type:Bank\n");
    for (const Transaction* transaction : orderedTransactions(account)) {
        text +=
            QLatin1Char('D') + dayText(transaction->date(), QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\n');
        text += QLatin1Char('T') + transaction->amount().toString() + QLatin1Char('\n');
        text += QLatin1Char('P') + qifValue(transaction->title()) + QLatin1Char('\n');
        if (!isPending(*transaction))
            text += QLatin1String("C*\n");
        const QList<PlainSplit> parts = splits(*transaction);
        if (parts.size() == 1) {
            if (parts.first().category() != nullptr)
                text += QLatin1Char('L') + qifValue(parts.first().category()->name()) + QLatin1Char('\n');
        } else {
            for (const PlainSplit& part : parts) {
                text += QLatin1Char('S') + qifValue(categoryName(part.category())) + QLatin1Char('\n');
                text += QLatin1Char('$') + part.amount().toString() + QLatin1Char('\n');
            }
        }
        if (isPresent_dl(transaction->notes()))
            text += QLatin1Char('M') + qifValue(transaction->notes()) + QLatin1Char('\n');
        text += QLatin1String("^\n");
    }
    return text;
}

bool AccountExport::writeToFile(const QString& text, const QString& path, Error* error) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        if (error != nullptr)
            *error = Error::make(
                DLFileErrorDomain, 256,
                QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        file.cancelWriting();
    }
    return written;
}
