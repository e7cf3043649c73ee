#include "import/AccountExport.h"

#include "import/SpreadsheetText.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/helpers/StringExtensions.h"

#include <QSaveFile>

namespace {

QString dayText(const Date& day, const QString& pattern) {
    return day.toQDate().toString(pattern);
}

QString categoryName(const CategoryDL* category) {
    return category == nullptr ? QString() : category->name();
}

// A QIF record is read line by line: a line break inside a value would start a bogus field.
QString qifValue(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

QString AccountExport::csvEscapedString(const QString& text) {
    if (text.isEmpty())
        return QString(QLatin1String(""));
    QString escaped = SpreadsheetText::defused(text);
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
    for (const Transaction* transaction : account.orderedTransactions())
        for (const PlainSplit& split : transaction->splits())
            text += stringForTransaction(*transaction, split);
    return text;
}

QString AccountExport::exportTransactionsToQIF(const Account& account) {
    QString text = QStringLiteral("!Type:Bank\n");
    for (const Transaction* transaction : account.orderedTransactions()) {
        text +=
            QLatin1Char('D') + dayText(transaction->date(), QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\n');
        text += QLatin1Char('T') + transaction->amount().toString() + QLatin1Char('\n');
        text += QLatin1Char('P') + qifValue(transaction->title()) + QLatin1Char('\n');
        if (!transaction->isPending())
            text += QLatin1String("C*\n");
        const QList<PlainSplit> parts = transaction->splits();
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
