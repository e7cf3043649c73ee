/*
 * Turns the JSON entries of one account into typed lines, checking amount and date strictly and
 * letting a bad entry fail by itself. readLines passes each entry to readLine, which relies on
 * readAmount and parseDate and answers with a line or a reason. Good lines keep their order in the
 * reply, while refusals are only counted. Nothing is written to the account, whose name serves the
 * warning.
 */
#include "import/BankSyncLineReader.h"

#include "import/AmountParser.h"
#include "import/BankLineKeys.h"
#include "model/Account.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

BankSyncLineReader::Lines BankSyncLineReader::readLines(const Account& account, const QJsonArray& lines) {
    Lines read;
    read.lines.reserve(lines.size());
    for (const QJsonValue& value : lines) {
        QString problem;
        if (const std::optional<BankSyncLine> line = readLine(value, &problem)) {
            read.lines.append(*line);
            continue;
        }
        // The count is tested before it rises, so only the first refusal sets the reason and logs
        // its entry. Of five entries with two bad ones, three lines are returned, refused is 2 and
        // problem describes the earlier one.
        if (read.refused++ == 0) {
            read.problem = problem;
            // The line itself holds the person's payee and amount: it goes to the debug log only.
            qDebug().noquote() << QString::fromUtf8(
                QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
        }
    }
    // One warning sums up the whole call, and it carries counts and a reason but no line content.
    if (read.refused > 0)
        qWarning().noquote() << QStringLiteral("WARNING: %1 of %2 bank-sync lines for %3 do not read (%4); "
                                               "the others are imported")
                                    .arg(read.refused)
                                    .arg(lines.size())
                                    .arg(account.name(), read.problem);
    return read;
}

std::optional<BankSyncLine> BankSyncLineReader::readLine(const QJsonValue& value, QString* problem) {
    // The reason is written only on refusal and only if the caller passed a place for it; on
    // success problem stays untouched.
    const auto refuse = [problem](const QString& reason) -> std::optional<BankSyncLine> {
        if (problem)
            *problem = reason;
        return std::nullopt;
    };
    // A value that is not an object becomes an empty object here, so it is refused below for its
    // missing amount.
    const QJsonObject object = value.toObject();
    const QJsonValue amountValue = object.value(QStringLiteral("amount"));
    const QJsonValue dateValue = object.value(QStringLiteral("date"));
    // The amount must arrive as JSON text: "12.34" is read, the bare number 12.34 is refused. It
    // is checked before the date, so an entry with both wrong reports the amount.
    const std::optional<Decimal> amount =
        amountValue.isString() ? readAmount(amountValue.toString()) : std::nullopt;
    if (!amount)
        return refuse(QStringLiteral("an amount that is not a plain decimal of at most two decimals"));
    const std::optional<Date> date =
        dateValue.isString() ? parseDate(dateValue.toString(), QStringLiteral("yyyy-MM-dd")) : std::nullopt;
    if (!date)
        return refuse(QStringLiteral("a date that is not a day written as year-month-day"));
    // The sign turns here and nowhere else in the reader: "-50.00" becomes 50.00, money in. A
    // missing name does not refuse the line; it goes to presentText as an empty text.
    return BankSyncLine{amount->negate_dl(), *date,
                        presentText(object.value(QStringLiteral("name")).toString())};
}

std::optional<Decimal> BankSyncLineReader::readAmount(const QString& text) {
    // Any comma refuses the text before parsing, so "1,234.50" is never read as an amount.
    if (text.contains(QLatin1Char(',')))
        return std::nullopt;
    // The parser's own reason is dropped, because readLine words one for the whole amount rule.
    QString problem;
    return AmountParser::readPlainAmount(text, problem);
}

std::optional<Date> BankSyncLineReader::parseDate(const QString& text, const QString& format) {
    DLDateFormatter formatter = Date::defaultDateFormatter_DL();
    formatter.setDateFormat(format);
    return formatter.dateFromString(text);
}
