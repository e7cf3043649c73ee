#pragma once

#include "import/ActivityDictionary.h"

#include <QList>

class Account;

// The one account record of a bank file, made ready for the account it goes into.
class BankFileRecord {
public:
    // The one account record, cleaned up and checked; raises before anything in the account changes except
    // the date order the clean-up may have guessed.
    static ActivityAccount& prepared(Account& account, ActivityDictionary& dictionary);

    // The start balance of an account that was empty before an OFX file with a ledger balance: the ledger
    // balance less the lines that become transactions, so that the balance ends equal to the bank's.
    static void setStartBalanceOfEmptyAccount(Account& account, bool accountIsEmpty,
                                              const ActivityDictionary& dictionary,
                                              const ActivityAccount& record,
                                              const QList<const ActivityLine*>& lines);
};
