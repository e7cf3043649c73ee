#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class Account;

// One line of a bank-sync pull, read: money out negative, as the account stores it.
struct BankSyncLine {
    Decimal amount;
    Date date;
    QString name;
};

// Reads the lines of a bank-sync pull reply, each on its own: a line that does not read is refused alone.
class BankSyncLineReader {
public:
    // The lines of one account's entry that read, and how many did not, with the first one's reason.
    struct Lines {
        QList<BankSyncLine> lines;
        qint64 refused = 0;
        QString problem;
    };
    // The refused lines are counted and warned of; the first one goes to the debug log only, as it holds
    // the person's payee and amount.
    static Lines readLines(const Account& account, const QJsonArray& lines);

    // The line with its amount negated ("12.34" out becomes -12.34) and its "yyyy-MM-dd" date; nothing
    // when either does not read or the amount is not a plain decimal of at most two decimals and 34
    // digits (an exponent is refused), with the reason for the person in `problem`.
    static std::optional<BankSyncLine> readLine(const QJsonValue& value, QString* problem = nullptr);

    // An amount of the bank-sync service: a plain decimal with a point and at most two decimals, never an
    // exponent that could make a number no balance can be added to.
    static std::optional<Decimal> readAmount(const QString& text);

    // The day that the whole text spells in the pattern, on the UTC calendar; nothing when it does not.
    static std::optional<Date> parseDate(const QString& text, const QString& format);
};
