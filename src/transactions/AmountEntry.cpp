#include "transactions/AmountEntry.h"

AmountEntry::FocusEdit AmountEntry::onFocus(const QString& text, bool assumesSign,
                                            const AmountFormatter& formatter) {
    const QString minus = formatter.minusSign();
    if (text.trimmed().isEmpty()) {
        if (!assumesSign)
            return {text, int(text.size()), 0};
        return {minus, int(minus.size()), 0};
    }
    if (formatter.beginsWithMinus(text)) {
        // After the sign and any direction marks around it.
        int start = 0;
        while (start < text.size() && !formatter.beginsWithMinus(QString(text.at(start))))
            ++start;
        ++start;
        while (start < text.size() &&
               (text.at(start).isSpace() || text.at(start).category() == QChar::Other_Format))
            ++start;
        return {text, start, int(text.size()) - start};
    }
    const AmountFormatter::Reading reading = formatter.read(text);
    if (assumesSign && reading.kind == AmountFormatter::Reading::Kind::Value && reading.value.isZero())
        return {minus, int(minus.size()), 0};
    return {text, 0, int(text.size())};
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
    return reading.value.rounded(noCents ? 0 : 2, Decimal::RoundingMode::Plain);
}
