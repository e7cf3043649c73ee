/*
 * Builds the keys by which lines of a file and stored bank lines are compared, and hashes them for
 * Qt's hash containers. An amount reaches its key from a Decimal or from stored text, and both
 * ways must agree for equal values, or a line already stored would count as new. fileLineKeys()
 * sends a file's line through the same bankLineKeys() as other lines.
 */
#include "import/BankLineKeys.h"

#include <QHash>

#include <algorithm>

// Equality compares the text too, so equal keys take the same branch and hash alike.
size_t qHash(const AmountKey& key, size_t seed) {
    // Nearly every amount is whole cents, without a text to hash.
    return key.other.isEmpty() ? qHash(key.cents, seed) : qHashMulti(seed, key.cents, key.other);
}

AmountKey amountKey(const Decimal& amount) {
    const Decimal scaled = amount * Decimal(100);
    const std::optional<int64_t> cents = scaled.toInt64();
    // Cents are used only when they equal the scaled amount exactly: 12.34 gives 1234, while 0.125
    // scales to 12.5 and is keyed by its text.
    if (cents && Decimal(*cents) == scaled)
        return {*cents, QString()};
    return {0, amount.toString()}; // canonical: equal values give equal texts
}

std::optional<AmountKey> amountKey(std::string_view storedText) {
    // Whole cents: an optional "-", at most 15 digits, and at most two decimals after a ".".
    constexpr size_t kLongestWhole = 15;
    const bool negative = !storedText.empty() && storedText.front() == '-';
    const std::string_view digits = storedText.substr(negative ? 1 : 0);
    const size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view text) {
        return std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Texts such as "12.", ".5" or "+3" fail this test and are left to Decimal below.
    if (!whole.empty() && whole.size() <= kLongestWhole && allDigits(whole) &&
        (point == std::string_view::npos ||
         (!fraction.empty() && fraction.size() <= 2 && allDigits(fraction)))) {
        // 15 digits and two decimals stay below 10^17, so the sum cannot overflow 64 bits.
        int64_t cents = 0;
        for (const char c : whole)
            cents = cents * 10 + (c - '0');
        // Missing decimals count as zeros: "12.5" goes from 12 to 125 to 1250, and "12" to 1200.
        for (size_t i = 0; i < 2; ++i)
            cents = cents * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
        return AmountKey{negative ? -cents : cents, QString()};
    }
    const std::optional<Decimal> amount = Decimal::fromString(storedText);
    if (!amount)
        return std::nullopt;
    return amountKey(*amount);
}

size_t qHash(const LineKey& key, size_t seed) {
    return qHashMulti(seed, key.title, key.amount, key.day);
}

size_t qHash(const FitIDKey& key, size_t seed) {
    return qHashMulti(seed, key.fitID, key.amount);
}

BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<Decimal>& amount, const std::optional<Date>& date) {
    return bankLineKeys(fitID, title, amount ? std::optional(amountKey(*amount)) : std::nullopt, date);
}

BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<AmountKey>& amount, const std::optional<Date>& date) {
    BankLineKeys keys;
    // Both keys contain the amount, so without one neither is made.
    if (!amount)
        return keys;
    const AmountKey& amountOf = *amount;
    if (fitID)
        keys.fitID = FitIDKey{*fitID, amountOf};
    // An empty title still makes a key; only a null one does not.
    if (!title.isNull() && date)
        keys.line = LineKey{title, amountOf, date->toMSecsSinceEpoch()};
    return keys;
}

// Qt tells a null string from an empty one by isNull(), which bankLineKeys() asks.
QString presentText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString bankName(const ActivityLine& line) {
    return presentText(line.name.value_or(QString()));
}

// As bankName() is never null, the title key is absent only when the line has no date.
BankLineKeys fileLineKeys(const ActivityLine& line) {
    return bankLineKeys(line.fitID, bankName(line), line.amount, line.date);
}
