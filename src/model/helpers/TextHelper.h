#pragma once

#include <QString>

#include <cstdint>

class TextHelper {
public:
    // "1 account" for a count of exactly 1, else the word with an "s": "0 accounts", "-1 accounts".
    static QString pluralize(const QString& word, int64_t count);
    // Random digits and lower-case letters, each drawn afresh from the system's cryptographic source.
    static QString hashWithLength(uint32_t length);
    static QString randomAlphaNumericCharacter();
};
