#include "import/AmountParser.h"

#include "import/ImportException.h"
#include "platform/text/IcuRegex.h"

#include <QDebug>

namespace {

const IcuRegex& parenthesesPattern() {
    static const IcuRegex pattern = *IcuRegex::compile(QStringLiteral("\\(.*\\)"));
    return pattern;
}

bool isMinus(QChar c) {
    switch (c.unicode()) {
    case u'-':
    case 0x2212: // minus sign
    case 0x2013: // en dash
    case 0xFE63: // small hyphen-minus
    case 0xFF0D: // fullwidth hyphen-minus
        return true;
    default:
        return false;
    }
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

bool allDigits(QStringView text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

[[noreturn]] void refuse(const QString& original, const QString& built, const QString& reason) {
    qInfo().noquote() << QStringLiteral("originalAmountString: %1, amountString: %2").arg(original, built);
    throw DLParseException(reason);
}

} // namespace

Decimal AmountParser::readAmount(const std::optional<QString>& text) {
    if (!text)
        throw DLParseException(QStringLiteral("Missing amount in record."));
    const QString& original = *text;
    const QString notParsed = QStringLiteral("Amount could not be parsed.");

    // Keep digits (any script's, as ASCII), minus signs, points and commas; a text in parentheses is a
    // negative amount.
    QString kept;
    if (parenthesesPattern().contains(original))
        kept.append(QLatin1Char('-'));
    for (QChar c : original) {
        if (c.isDigit()) {
            kept.append(QChar(u'0' + c.digitValue()));
        } else if (isMinus(c)) {
            kept.append(QLatin1Char('-'));
        } else if (isSeparator(c)) {
            kept.append(c);
        }
    }

    // Find the decimal separator.
    QString whole = kept;
    QString fraction;
    const qsizetype last = [&] {
        for (qsizetype i = kept.size() - 1; i >= 0; --i)
            if (isSeparator(kept[i]))
                return i;
        return qsizetype(-1);
    }();
    if (last >= 0) {
        const QStringView after = QStringView(kept).sliced(last + 1);
        if (after.isEmpty() || (allDigits(after) && after.size() != 3)) {
            whole = kept.left(last);
            fraction = after.toString();
        }
    }

    // Every separator left in the whole part groups thousands: exactly three digits follow it.
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!isSeparator(whole[i]))
            continue;
        qsizetype digits = 0;
        qsizetype j = i + 1;
        while (j < whole.size() && whole[j].isDigit())
            ++j, ++digits;
        if (digits != 3 || (j < whole.size() && !isSeparator(whole[j])))
            refuse(original, kept, notParsed);
    }
    whole.remove(QLatin1Char('.'));
    whole.remove(QLatin1Char(','));

    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > 2)
        refuse(original, kept, QStringLiteral("Amount could not be parsed: it has more than two decimals."));

    // At most one minus sign, and it stands first.
    const bool negative = whole.startsWith(QLatin1Char('-'));
    QString digits = negative ? whole.mid(1) : whole;
    if (!allDigits(digits))
        refuse(original, kept, notParsed);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // An exact decimal holds 34 digits; a longer number would be rounded, so it is not taken.
    if (digits.size() + fraction.size() > 34)
        refuse(original, kept, notParsed);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    QString built = (negative ? QStringLiteral("-") : QString()) + digits;
    if (!fraction.isEmpty())
        built += QLatin1Char('.') + fraction;
    std::optional<Decimal> amount = Decimal::fromString(built);
    if (!amount)
        refuse(original, built, notParsed);
    return *amount;
}
