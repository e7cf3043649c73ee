#pragma once

#include "platform/data/ObjectID.h"

#include <QList>
#include <QString>

class ObjectContext;

// Which transactions a search text finds: those whose keywords (the payee, the name of each part's
// category and the notes, each followed by a blank, then the amount without its sign and with two
// fraction digits, as Transaction::keywords writes them) contain the text, ignoring letter case and
// diacritic marks. The keywords are put together from the store's values without making a record of any
// transaction, so that ten years of transactions are searched without loading them; unsaved changes are
// seen, as by every fetch. An empty text finds nothing.
class TransactionKeywordSearch {
public:
    // The transactions of the account (all accounts' when none) that the text finds, in no order. Any
    // thread, on a context of its own.
    static QList<ObjectID> matching(const QString& text, const ObjectID& account, ObjectContext& context);
};
