/*
 * Reads a typed check number into a 64-bit integer and writes one back as plain digits. The
 * locale's ten digit symbols are fetched once at construction and compared with each typed
 * character that is not an ASCII digit.
 */
#include "transactions/CheckNumberFormatter.h"

#include "model/helpers/StringExtensions.h"
#include "platform/text/NumberFormatter.h"

namespace {
constexpr int kLargestDigitCount = 18; // fits a signed 64-bit number
}

CheckNumberFormatter::CheckNumberFormatter(const QString& localeIdentifier) {
    const NumberFormatter formatter(NumberFormatter::Style::None, localeIdentifier);
    for (int digit = 0; digit < 10; ++digit)
        digits_[digit] = formatter.digitSymbol(digit);
}

CheckNumberFormatter::Reading CheckNumberFormatter::read(const QString& text) const {
    if (isBlank_dl(text) || text.isNull())
        return {true, std::nullopt};
    const QString body = text.trimmed();
    if (body.size() > kLargestDigitCount)
        return {false, std::nullopt};
    qint64 number = 0;
    for (const QChar c : body) {
        // -1 marks a character not yet recognised; the loop over the locale's digits runs just for
        // those, and one that stays at -1 makes the whole text invalid.
        int value = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
        for (int digit = 0; value < 0 && digit < 10; ++digit)
            if (digits_[digit].size() == 1 && c == digits_[digit][0])
                value = digit;
        if (value < 0)
            return {false, std::nullopt};
        // "042" runs through 0, 4 and 42, so leading zeros are not kept.
        number = number * 10 + value;
    }
    return {true, number};
}

QString CheckNumberFormatter::stringForValue(const std::optional<qint64>& number) const {
    return number ? QString::number(*number) : QString();
}
