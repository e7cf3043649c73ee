/*
 * Prepares parsed activity for import by changing its lines in place: each gets a date and a name,
 * then its identifiers are tidied and the rules for particular banks applied. dateOrderToConfirm
 * looks at the same dictionary without changing it and reports a date order that is not settled
 * yet. It has to be asked first, because the clean-up stores its guess in the settings, after
 * which there is nothing left to confirm.
 */
#include "import/ActivityCleanup.h"

#include "import/ImportException.h"
#include "import/OFXReader.h"
#include "import/ReaderPattern.h"

namespace {

// Holds references into the dictionary and one account, so it must not outlive them; it is built
// anew for each account because the last three fields differ between accounts.
struct BankContext {
    const std::optional<QString>& language;
    const std::optional<QString>& fiOrg;
    const std::optional<QString>& fiFid;
    const std::optional<QString>& bankID;
    const std::optional<QString>& accountType;
    const std::optional<QString>& currency;
};

// An unset value matches nothing, and the comparison is case-sensitive.
bool is(const std::optional<QString>& value, const char* text) {
    return value && *value == QLatin1String(text);
}

void nameFromMemo(ActivityLine& line) {
    if (line.memo)
        line.name = line.memo;
}

// The first bank that matches ends the search, even when its inner conditions leave the line
// untouched, so the order of the blocks decides which rule applies.
void applyBankRules(const BankContext& bank, ActivityLine& line) {
    if (is(bank.language, "POR") && is(bank.currency, "BRL") && is(bank.bankID, "0104")) {
        line.fitID.reset();
        return;
    }
    if ((is(bank.currency, "CAD") && is(bank.bankID, "130000100")) ||
        (is(bank.bankID, "296076301") && is(bank.currency, "USD") && is(bank.accountType, "CHECKING"))) {
        nameFromMemo(line);
        return;
    }
    if (is(bank.fiOrg, "Banco Leon") && is(bank.fiFid, "AVERAVER")) {
        line.checkNumber.reset();
        return;
    }
    if (is(bank.fiOrg, "Banco do Brasil") && is(bank.language, "POR") && is(bank.currency, "BRL") &&
        is(bank.accountType, "CHECKING")) {
        line.checkNumber.reset();
        return;
    }
    if (is(bank.fiOrg, "Citibank") && is(bank.fiFid, "2102")) {
        if (is(bank.accountType, "CHECKING") &&
            (is(line.name, "DEBIT PURCHASE") || is(line.name, "DEBIT PIN PURCHASE") ||
             is(line.name, "Not available")))
            nameFromMemo(line);
        return;
    }
    if (is(bank.fiOrg, "CMEFCU") && is(bank.fiFid, "20586")) {
        static const ReaderPattern withdrawal(QStringLiteral("POS Withdrawal #\\d+"));
        if (is(bank.accountType, "CHECKING") && line.name && withdrawal.contains(*line.name))
            nameFromMemo(line);
        return;
    }
    if (is(bank.bankID, "272484894") && is(bank.accountType, "CHECKING")) {
        // The shop's name is cut from the memo: "DBT PURCHASE ON 03/14 @ 09:26 VISA DPS CORNER
        // SHOP CARD NBR: -1234" gives "CORNER SHOP". A memo of another form, or with nothing in
        // that place, becomes the name whole; a blank memo leaves the name alone.
        if (line.memo && !line.memo->trimmed().isEmpty()) {
            static const ReaderPattern purchase(QStringLiteral(
                "DBT PURCHASE ON \\d\\d/\\d\\d @ \\d\\d:\\d\\d VISA DPS (.*) CARD NBR: -\\d\\d\\d\\d"));
            const std::optional<IcuRegex::Match> match = purchase.firstMatch(*line.memo);
            if (match && !match->group(1).trimmed().isEmpty())
                line.name = match->group(1);
            else
                line.name = line.memo;
        }
        return;
    }
}

} // namespace

void ActivityCleanup::preprocessActivityDictionary(ActivityDictionary& dictionary,
                                                   ImportAccountSettings& settings) {
    const bool textDates =
        dictionary.format == QLatin1String("qif") || dictionary.format == QLatin1String("csv");
    for (ActivityAccount& account : dictionary.accounts) {
        if (!account.transactions)
            continue;
        QList<ActivityLine>& lines = *account.transactions;

        // The guess is made from the first account that has lines and kept in settings, so later
        // accounts are read in the same order. An order already set by the caller is not
        // questioned.
        if (textDates && !settings.qifDateOrder && !lines.isEmpty()) {
            QStringList dateStrings;
            dateStrings.reserve(lines.size());
            for (const ActivityLine& line : lines)
                dateStrings.append(line.dateString.value_or(QString()));
            settings.qifDateOrder = DateParser::guessDateOrder(dateStrings);
            if (!settings.qifDateOrder)
                throw DLParseAmbiguousDateException(
                    {{QStringLiteral("sampleText"), ImportException::excerpt(dateStrings.first())}});
        }

        const BankContext bank{dictionary.LANGUAGE, dictionary.FI_ORG, dictionary.FI_FID,
                               account.BANKID,      account.ACCTTYPE,  account.currency};
        for (ActivityLine& line : lines) {
            if (textDates) {
                const QString text = line.dateString.value_or(QString());
                // The order is certainly set here: an account with lines has either found one
                // above or thrown. A date that does not parse throws midway, leaving earlier lines
                // changed and the guessed order stored.
                line.date = DateParser::parseDate(text, *settings.qifDateOrder);
                if (!line.date)
                    throw DLParseAmbiguousDateException(
                        {{QStringLiteral("sampleText"), ImportException::excerpt(text)},
                         {QStringLiteral("parseFailed"), QString()}});
            } else {
                line.date = OFXReader::parseDate(line.DTPOSTED.value_or(QString()));
                // The OFX reader refuses such files; a dictionary built elsewhere is refused here.
                if (!line.date)
                    throw DLParseException(
                        QStringLiteral("Could not read the date \"%1\" in DTPOSTED.")
                            .arg(ImportException::excerpt(line.DTPOSTED.value_or(QString()))));
            }

            // Done before the bank rules, so those that compare the name see the filled-in one.
            if (!line.name)
                line.name = line.memo.value_or(QStringLiteral("Unknown"));
            // Must come before the next test, which then also catches a check number that merely
            // repeats the reference: with reference "1042" and check number 1042, the identifier
            // becomes "1042" and the check number is dropped.
            if (!line.fitID && line.referenceNumber)
                line.fitID = line.referenceNumber;
            if (line.checkNumber && line.fitID && QString::number(*line.checkNumber) == *line.fitID)
                line.checkNumber.reset();
            if (line.checkNumber == 0)
                line.checkNumber.reset();

            // A bank chosen in the settings switches the built-in rules off whatever its value; 0
            // also discards the identifiers.
            if (settings.specialBank) {
                if (*settings.specialBank == 0)
                    line.fitID.reset();
            } else {
                applyBankRules(bank, line);
            }
        }
    }
}

std::optional<UnconfirmedDateOrder>
ActivityCleanup::dateOrderToConfirm(const ActivityDictionary& dictionary,
                                    const ImportAccountSettings& settings,
                                    std::optional<DateOrder> regionOrder) {
    const bool textDates =
        dictionary.format == QLatin1String("qif") || dictionary.format == QLatin1String("csv");
    if (!textDates || settings.qifDateOrder)
        return std::nullopt;
    // The clean-up guesses from the first record with lines and stores that order for the rest.
    for (const ActivityAccount& account : dictionary.accounts) {
        // Picks the same account as the clean-up does and builds the same list, with an empty
        // string for a missing date, so the order offered rests on the strings the guess would
        // use.
        if (!account.transactions || account.transactions->isEmpty())
            continue;
        QStringList dateStrings;
        dateStrings.reserve(account.transactions->size());
        for (const ActivityLine& line : *account.transactions)
            dateStrings.append(line.dateString.value_or(QString()));
        const std::optional<DateOrderPreselection> preselected = DateParser::preselectedDateOrder(
            dateStrings, dictionary.exportDateOrder, std::nullopt, regionOrder);
        // Later accounts are not tried, since the clean-up would not guess from them either.
        if (!preselected)
            return std::nullopt;
        QStringList samples;
        for (const QString& text : DateParser::telltaleDateStrings(dateStrings))
            samples.append(ImportException::excerpt(text));
        return UnconfirmedDateOrder{preselected->order, preselected->ground,
                                    ImportException::excerpt(dateStrings.first()), samples};
    }
    return std::nullopt;
}
