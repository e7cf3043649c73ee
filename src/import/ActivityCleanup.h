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

// The date order of a file whose dates read in more than one order, to be confirmed by the person
// before the file is imported: the order to preselect and what it rests on, the first date text and the
// texts that show what a choice makes of the file (DateParser::telltaleDateStrings).
struct UnconfirmedDateOrder {
    DateOrder order;
    DateOrderGround ground;
    QString sampleText;
    QStringList samples;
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

    // The order to ask the person to confirm for a QIF or CSV file whose dates read in more than one
    // order, preselected as DateParser::preselectedDateOrder says from the file's own order (an export
    // of this program) and the region's; nothing when the account knows its order, the file's dates are
    // OFX dates, the file has no lines, or its dates read in one order or none (the clean-up stores or
    // raises then). Reads nothing but the date texts; raises DLParseException when one has no three
    // numbers.
    static std::optional<UnconfirmedDateOrder> dateOrderToConfirm(const ActivityDictionary& dictionary,
                                                                  const ImportAccountSettings& settings,
                                                                  std::optional<DateOrder> regionOrder);
};
