/*
 * Checks a dictionary read from a bank file and hands out its single account record for merging,
 * then works out the start balance of an account that was empty. prepared() comes first and throws
 * at the first thing it refuses; setStartBalanceOfEmptyAccount() follows with the lines the merge
 * kept, and with whether the account was empty before they went in.
 */
#include "import/BankFileRecord.h"

#include "import/ActivityCleanup.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "model/Account.h"

namespace {

// Compares by value: 1.50 survives rounding unchanged, 1.005 does not.
bool hasMoreThanTwoDecimals(const Decimal& amount) {
    return amount.rounded(2) != amount;
}

} // namespace

// The returned reference points into the dictionary, which must outlive it and keep its account
// list as it is.
ActivityAccount& BankFileRecord::prepared(Account& account, ActivityDictionary& dictionary) {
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
    // Writes only an order that is known and differs from the account's, so an unchanged one sets
    // nothing.
    const auto storeDateOrder = [&] {
        if (settings.qifDateOrder && dateOrderFromText(account.qifDateOrder()) != settings.qifDateOrder)
            account.setQifDateOrder(dateOrderText(*settings.qifDateOrder));
    };
    try {
        ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
    } catch (...) {
        // The order is kept even when the clean-up throws, so that the caller can still read it
        // from the account.
        storeDateOrder();
        throw;
    }
    storeDateOrder();

    ActivityAccount& record = dictionary.accounts.first();
    for (const ActivityLine& line : record.lines()) {
        // The name is shown only in the error, made once a line is refused.
        const auto shown = [&line] { return ImportException::excerpt(line.name.value_or(QString())); };
        // The merge dereferences each line's date without asking, so a line without one has to
        // stop here.
        if (!line.date)
            throw DLParseException(QStringLiteral("The transaction \"%1\" has no date.").arg(shown()));
        if (hasMoreThanTwoDecimals(line.amount))
            throw DLParseException(QStringLiteral("The amount %1 of the transaction \"%2\" has more than two "
                                                  "decimals.")
                                       .arg(line.amount.toString(), shown()));
    }
    return record;
}

void BankFileRecord::setStartBalanceOfEmptyAccount(Account& account, bool accountIsEmpty,
                                                   const ActivityDictionary& dictionary,
                                                   const ActivityAccount& record,
                                                   const QList<const ActivityLine*>& lines) {
    if (dictionary.format != QLatin1String("ofx") || !record.ledgerBalance || !accountIsEmpty)
        return;
    Decimal balance = *record.ledgerBalance;
    // Works back from the bank's balance: a ledger of 500 with kept lines of -40 and 100 gives a
    // start of 440. Lines dropped as duplicates are not in the list and do not count.
    for (const ActivityLine* line : lines)
        balance -= line->amount;
    account.setStartBalance(balance);
}
