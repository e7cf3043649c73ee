/*
 * Links local accounts to bank accounts by storing the bank's identifier in the local account's
 * plaidAccountID, and unlinks them by clearing it. Lookup goes by that same identifier. These
 * functions change objects in the context but do not save it.
 */
#include "import/banksync/AccountLinks.h"

#include "import/banksync/BankSyncAPI.h"
#include "model/Account.h"
#include "model/Global.h"
#include "platform/data/ObjectContext.h"

#include <QDebug>

Account* AccountLinks::linkToNewAccount(const AccountHash& hash, const QString& typedName,
                                        ObjectContext& context) {
    Account* account = Account::insertInContext(context);
    // A name of spaces only is trimmed to nothing and so gets the default too.
    const QString name = typedName.trimmed();
    account->setName(name.isEmpty() ? QStringLiteral("New Account") : name);
    account->setType(hash.localAccountType());
    account->setCurrencyCode(Global::sharedInstanceInContext(context)->homeCurrencyCode());
    // The account starts at zero; the balance in the hash is not carried over.
    account->setStartBalance(Decimal());
    account->setPlaidAccountID(hash.accountID);
    return account;
}

void AccountLinks::linkToExistingAccount(const AccountHash& hash, Account& account) {
    account.setPlaidAccountID(hash.accountID);
}

Account* AccountLinks::linkedAccount(const QString& plaidAccountID, ObjectContext& context) {
    // Unlinking leaves an empty identifier behind, so a search for an empty one could return an
    // account that has no link.
    if (plaidAccountID.isEmpty())
        return nullptr;
    return Account::findFirstByPredicate(Predicate::equal(QStringLiteral("plaidAccountID"), plaidAccountID),
                                         context);
}

QStringList AccountLinks::unlinkBank(const LinkedBankEntry& bank, ObjectContext& context) {
    QStringList names;
    for (const AccountHash& hash : bank.accounts)
        if (Account* account = linkedAccount(hash.accountID, context)) {
            qInfo().noquote() << QStringLiteral("unlinking %1").arg(account->name());
            // Bank accounts without a local counterpart are skipped, so the result names just the
            // accounts that were unlinked.
            names.append(account->name());
            account->setPlaidAccountID(QString());
        }
    return names;
}

void AccountLinks::unlinkAccount(Account& account) {
    // The identifier is read before it is cleared, as it goes into the shared list, where the
    // check keeps it from being added twice.
    const QString identifier = account.plaidAccountID();
    if (!identifier.isEmpty() && !BankSyncAPI::plaidAccountIDsBeingLinked().contains(identifier))
        BankSyncAPI::plaidAccountIDsBeingLinked().append(identifier);
    account.setPlaidAccountID(QString());
}
