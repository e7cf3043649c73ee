#pragma once

#include "import/ActivityDictionary.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// An amount as a key of equal values: whole cents as an integer, any other amount as its canonical text.
// Worked out once per line: a large file's lines are looked up several times.
struct AmountKey {
    int64_t cents = 0;
    QString other;
    bool operator==(const AmountKey&) const = default;
};
size_t qHash(const AmountKey& key, size_t seed = 0);

AmountKey amountKey(const Decimal& amount);
// The key of a stored decimal's text, without making a Decimal of the plain amounts nearly every store
// holds (digits with at most two decimals); none when the text does not read as a decimal.
std::optional<AmountKey> amountKey(std::string_view storedText);

// Title, amount and day of a bank line.
struct LineKey {
    QString title;
    AmountKey amount;
    int64_t day = 0;
    bool operator==(const LineKey&) const = default;
};
size_t qHash(const LineKey& key, size_t seed = 0);

// The identity of a line the bank names by its fitID: the fitID together with the amount. A bank that
// gives two different amounts one fitID has made two transactions, and neither is lost.
struct FitIDKey {
    QString fitID;
    AmountKey amount;
    bool operator==(const FitIDKey&) const = default;
};
size_t qHash(const FitIDKey& key, size_t seed = 0);

// The keys a line of a file or a stored bank line is known by: its fitID with its amount (none without
// a fitID), and its title, amount and day (none without a title, amount or day).
struct BankLineKeys {
    std::optional<FitIDKey> fitID;
    std::optional<LineKey> line;
};

BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<Decimal>& amount, const std::optional<Date>& date);
BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<AmountKey>& amount, const std::optional<Date>& date);

// A text that is never none: a transaction with bank fields always has a bank title, empty when the bank
// gives no name, so that it can be saved.
QString presentText(const QString& text);

QString bankName(const ActivityLine& line);

// The keys of a line of the file; a line without a name has an empty bank title.
BankLineKeys fileLineKeys(const ActivityLine& line);
