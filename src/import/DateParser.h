#pragma once

#include "platform/foundation/Date.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The order in which day, month and year stand in a file's date texts. Stored on an account as the
// texts "DMY", "MDY" and "YMD".
enum class DateOrder { DMY, MDY, YMD };

QString dateOrderText(DateOrder order);
std::optional<DateOrder> dateOrderFromText(const QString& text);

// A guess of a file's date order and whether it is certain. `ambiguous` is set when more than one order
// reads every date of the file as a real day, as in 01/02/2023, 01/03/2023, 01/04/2023 (day or month
// first): the guess, if any, is then only a suggestion and the person is asked. An order is certain only
// when it is the one order that reads every date.
struct DateOrderGuess {
    std::optional<DateOrder> order;
    bool ambiguous = false;
};

// What an ambiguous file's preselected order rests on, strongest first.
enum class DateOrderGround {
    WrittenByThisProgram, // the file is an export of this program, whose order is known
    Remembered,           // the order remembered on the account for its files
    Region,               // the order of the person's region
    Counted,              // the counts of distinct values
};

// The order to preselect when a file's dates read in more than one order, and why.
struct DateOrderPreselection {
    DateOrder order;
    DateOrderGround ground;
};

// Reads the free-form date texts of QIF and CSV files: splits a text into three numbers, guesses from a
// whole file's texts in which order day, month and year stand, and builds a calendar day once the order
// is known. Days are built strictly: a month above 12 or a day past its month's end gives no day, never a
// day of another month. Years of one or two digits fall within the eighty years before and twenty after
// the current year; a year written with three or more digits is taken as written, and one below 1000
// ("01/01/0001") is no day a bank file means.
class DateParser {
public:
    // The order of the texts: the one order that reads every text, else, when several do, the order the
    // counts of distinct values point to; nothing when no order reads every text, when the counts point
    // to none, or when the texts are empty. Raises DLParseException when a text has no three numbers.
    static std::optional<DateOrder> guessDateOrder(const QStringList& dateStrings);
    // The same answer, with how confident it is.
    static DateOrderGuess guessDateOrderWithConfidence(const QStringList& dateStrings);
    // The order to put before the person when more than one order reads every text: the order of a file
    // this program wrote (`written`), else the account's remembered order, else the region's, each only
    // when it reads every text, else the counted guess. Counting distinct values is a weak sign (the first
    // of three months, 01/02 01/03 01/04, counts as month first); the person's own orders are stronger.
    // Nothing when the texts read in one order or none. Raises DLParseException like the guess.
    static std::optional<DateOrderPreselection> preselectedDateOrder(const QStringList& dateStrings,
                                                                     std::optional<DateOrder> written,
                                                                     std::optional<DateOrder> remembered,
                                                                     std::optional<DateOrder> region);
    // The order in which the region's numeric dates write day, month and year ("de_DE" DMY, "en_US"
    // MDY, "ja_JP" YMD).
    static DateOrder regionDateOrder(const QString& localeIdentifier);
    // Up to `count` distinct texts whose day depends on the order chosen, in text order (the first
    // text when none does): the ones that show a person what a choice of order makes of the file.
    static QStringList telltaleDateStrings(const QStringList& dateStrings, int count = 2);
    // The day the text denotes in the order, or nothing when it is no real day.
    // Raises DLParseException when the text has no three numbers.
    static std::optional<Date> parseDate(const QString& dateString, DateOrder order);
    static bool looksLikeDateString(const QString& text);
    // The three numbers of the text, in text order. Raises DLParseException.
    static std::array<int, 3> dateComponentsFromString(const QString& text);

    // The position (0, 1, 2) of the one set strictly larger than both others, or -1.
    static int maxFieldFirst(const QSet<int>& first, const QSet<int>& middle, const QSet<int>& last);
    // Raises InvalidFieldValueException unless the number lies within 1 to 99.
    static void check(int number);
    static void addNumber(int number, QSet<int>& set) { set.insert(number); }

private:
    // Three numbers and how many digits each was written with.
    struct Written {
        std::array<int, 3> numbers;
        std::array<int, 3> digits;
    };
    static std::optional<Written> components(const QString& text);
    static Written written(const QString& text);
    static std::optional<Date> dayFromComponents(const Written& components, DateOrder order);
    static std::optional<DateOrder> countedGuess(const QList<Written>& all);
};
