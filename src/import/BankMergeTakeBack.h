#pragma once

#include "platform/data/ObjectID.h"
#include "platform/data/SaveNotification.h"
#include "platform/foundation/Error.h"

#include <QHash>
#include <QVariantMap>

class Account;
class ObjectContext;

// Takes a bank merge saved in parts back out of the store when it stops before its end (the person's
// Cancel, a part that could not be saved), so that the person sees all of the file or none of it. Made
// before the merge, it keeps what the merge may change of records that were there before: the account's
// start balance and every pending transaction's bank fields, title, check number and flag (the ones a
// merge may match). Taking back deletes what the saved parts inserted and puts those values back, saved
// in parts too. A crash between two parts still leaves the parts saved until then; importing the file
// again then completes the import, finding the saved lines as duplicates.
class BankMergeTakeBack {
public:
    explicit BankMergeTakeBack(Account& account);

    // In `context` (the merge's, its unsaved changes rolled back): undoes what `saved` holds. False,
    // with `error`, when a part could not be saved; `takenBack` holds what was saved of it.
    bool takeBack(ObjectContext& context, const SaveNotification& saved, SaveNotification& takenBack,
                  Error& error) const;

private:
    ObjectID accountID_;
    QVariantMap account_;
    QHash<ObjectID, QVariantMap> pending_;
};
