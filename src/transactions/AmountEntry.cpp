/*
 * Works out what an amount field should show and select next, as functions over strings that keep
 * no state between calls. What counts as a minus sign or a number is decided by the
 * AmountFormatter passed in, so the rules follow its locale. The focus and typing rules share
 * afterTheSign to find where the digits start, while a typed sign rebuilds the text around the
 * cursor. The caller applies the returned edit; only interpretedAmount yields a number.
 */
#include "transactions/AmountEntry.h"

#include <algorithm>

namespace {
// Where the digits begin in a text that begins with a minus sign: after the sign and any direction marks
// and blanks around it.
int afterTheSign(const QString& text, const AmountFormatter& formatter) {
    int start = 0;
    while (start < text.size() && !formatter.beginsWithMinus(QString(text.at(start))))
        ++start;
    ++start;
    while (start < text.size() &&
           (text.at(start).isSpace() || text.at(start).category() == QChar::Other_Format))
        ++start;
    // Without a minus sign the first loop stops at the end and the increment steps past it, so the
    // result is held to the text's length.
    return std::min(start, int(text.size()));
}
} // namespace

AmountEntry::FocusEdit AmountEntry::onFocus(const QString& text, bool assumesSign,
                                            const AmountFormatter& formatter) {
    const QString minus = formatter.minusSign();
    if (text.trimmed().isEmpty()) {
        if (!assumesSign)
            return {text, int(text.size()), 0};
        return {minus, int(minus.size()), 0};
    }
    // Tested before the zero check, so "-0.00" keeps its text with "0.00" selected instead of
    // shrinking to a lone minus sign.
    if (formatter.beginsWithMinus(text)) {
        const int start = afterTheSign(text, formatter);
        return {text, start, int(text.size()) - start};
    }
    const AmountFormatter::Reading reading = formatter.read(text);
    if (assumesSign && reading.kind == AmountFormatter::Reading::Kind::Value && reading.value.isZero())
        return {minus, int(minus.size()), 0};
    return {text, 0, int(text.size())};
}

AmountEntry::FocusEdit AmountEntry::selectionForTyping(const QString& text, int selectionStart,
                                                       int selectionLength,
                                                       const AmountFormatter& formatter) {
    if (selectionLength <= 0 || !formatter.beginsWithMinus(text))
        return {text, selectionStart, selectionLength};
    const int digits = afterTheSign(text, formatter);
    if (selectionStart >= digits)
        return {text, selectionStart, selectionLength};
    // With the first three characters of "-12.50" selected, digits is 1 and end is 3, so "12"
    // stays selected. If only the sign was selected, the length becomes 0 and the cursor lands
    // right after it.
    const int end = std::max(selectionStart + selectionLength, digits);
    return {text, digits, end - digits};
}

AmountEntry::FocusEdit AmountEntry::onSignTyped(const QString& text, int selectionStart, int selectionLength,
                                                bool negative, const AmountFormatter& formatter) {
    QString rest = text;
    rest.remove(selectionStart, selectionLength);
    int cursor = selectionStart;
    // Every minus sign goes, wherever it stands; direction marks and blanks before the number stay.
    for (int i = 0; i < rest.size();) {
        if (formatter.beginsWithMinus(QString(rest.at(i))) || rest.at(i) == QLatin1Char('+')) {
            // The index stays put after a removal because the next character has moved into its
            // place; a cursor further right moves back with the text.
            rest.remove(i, 1);
            if (i < cursor)
                --cursor;
        } else {
            ++i;
        }
    }
    if (negative) {
        int front = 0;
        while (front < rest.size() &&
               (rest.at(front).isSpace() || rest.at(front).category() == QChar::Other_Format))
            ++front;
        const QString minus = formatter.minusSign();
        rest.insert(front, minus);
        // Typing "-" at the end of "12" moves the cursor from 2 to 3; a cursor inside the leading
        // blanks stays where it is.
        if (cursor >= front)
            cursor += int(minus.size());
    }
    return {rest, cursor, 0};
}

std::optional<Decimal> AmountEntry::interpretedAmount(const QString& text, bool noCents,
                                                      const AmountFormatter& formatter) {
    const AmountFormatter::Reading reading = formatter.read(text);
    switch (reading.kind) {
    case AmountFormatter::Reading::Kind::Empty:
        return Decimal();
    case AmountFormatter::Reading::Kind::Invalid:
        return std::nullopt;
    case AmountFormatter::Reading::Kind::Value:
        break;
    }
    // 2.345 becomes 2.35, and with noCents 2.5 becomes 3.
    return reading.value.rounded(noCents ? 0 : 2, Decimal::RoundingMode::Plain);
}
