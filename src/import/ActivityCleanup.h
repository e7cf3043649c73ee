#pragma once

#include "import/ActivityDictionary.h"
#include "import/DateParser.h"

#include <cstdint>
#include <optional>

// What the clean-up reads and writes on the account a file is imported into.
struct ImportAccountSettings {
    // The date order of the account's QIF and CSV files; set here by a successful guess.
    std::optional<DateOrder> qifDateOrder;
    // Absent: the bank rules apply. 0: every fitID of the account's files is removed. Any other value:
    // the bank rules are off.
    std::optional<int64_t> specialBank;
};

// A guess of a file's date order that rests on counting alone (DateOrderGuess), to be confirmed by the
// person before the file is imported: the guessed order and the first date text, to show.
struct UnconfirmedDateOrder {
    DateOrder order;
    QString sampleText;
};

// Brings the lines of an activity dictionary into one shape before they are compared with an account:
// every line gets its calendar "date" and a "name", a reference number stands in for a missing fitID,
// check numbers that only copy the fitID or are zero go, and the rules of a few banks (known by their
// OFX sign-on and account values) move memos into names or drop check numbers or fitIDs.
// Running it twice on the same dictionary gives the same lines.
class ActivityCleanup {
public:
    // Edits the lines in place; writes only settings.qifDateOrder. Raises DLParseAmbiguousDateException
    // when the date order of a QIF or CSV file cannot be guessed ({"sampleText"}) or a date does not read
    // with it ({"sampleText", "parseFailed"}); DLParseException when a date text has no three numbers or
    // an OFX posting date is no day.
    static void preprocessActivityDictionary(ActivityDictionary& dictionary, ImportAccountSettings& settings);

    // The order the clean-up would guess and store for a QIF or CSV file, when that guess came from
    // counting distinct values only; nothing when the account knows its order, the file's dates are OFX
    // dates, the file has no lines, the guess is certain or there is none (the clean-up raises then).
    // Reads nothing but the date texts; raises DLParseException when one has no three numbers.
    static std::optional<UnconfirmedDateOrder> dateOrderToConfirm(const ActivityDictionary& dictionary,
                                                                  const ImportAccountSettings& settings);
};
