/*
 * Derives from the per-account counts of a pull whether a merged account was an initial import and
 * what the person is told; both walk the same list and change nothing.
 */
#include "import/BankSyncPullResult.h"

#include "platform/foundation/UserLocale.h"

#include <QLocale>
#include <QStringList>

bool BankSyncPullResult::anyInitialImport() const {
    for (const AccountLines& account : accounts)
        if (account.initialImport && !account.leftOut)
            return true;
    return false;
}

std::optional<BankSyncPullResult::Notice> BankSyncPullResult::notice() const {
    const QLocale locale(UserLocale::numbersIdentifier());
    QStringList told;
    for (const AccountLines& account : accounts) {
        // Tested before the refusals, so an account left out whole gets this one sentence even if
        // some of its lines were refused too.
        if (account.leftOut) {
            told.append(
                QStringLiteral("%1: none of its %2 lines were imported, as one bank-sync pull takes "
                               "at most %3 lines.")
                    .arg(account.accountName, locale.toString(account.lines), locale.toString(lineBound)));
        } else if (account.refused > 0) {
            // With 40 lines of which 3 were refused, this reads "3 lines of 40 were not imported".
            const QString of = account.refused == 1 ? QStringLiteral("1 line of %1 was not imported")
                                                    : QStringLiteral("%2 lines of %1 were not imported");
            // One arg call fills its markers in a single pass, so a "%2" inside an account name
            // stays plain text.
            told.append(QStringLiteral("%1: %2 (%3). Its other lines were imported.")
                            .arg(account.accountName,
                                 of.arg(locale.toString(account.lines), locale.toString(account.refused)),
                                 account.problem));
        }
    }
    if (told.isEmpty())
        return std::nullopt;
    return Notice{QStringLiteral("Some lines from your bank could not be imported."), told.join(u'\n')};
}
