#include "import/AmountParser.h"

#include "import/ImportException.h"

#include <QDebug>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype kMostDigits = 34; // what an exact decimal holds

const QString& notParsed() {
    static const QString reason = QStringLiteral("Amount could not be parsed.");
    return reason;
}

QString notParsedBecause(const char* why) {
    return QStringLiteral("Amount could not be parsed: %1").arg(QLatin1String(why));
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

bool isSign(QChar c) {
    return isMinus(c) || c == QLatin1Char('+');
}

bool isSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Marks that only ever group thousands: spaces (also the no-break and narrow ones) and apostrophes.
bool isGroupingOnly(QChar c) {
    switch (c.unicode()) {
    case u' ':
    case 0x00A0: // no-break space
    case 0x2009: // thin space
    case 0x202F: // narrow no-break space
    case u'\'':
    case 0x2019: // right single quotation mark
        return true;
    default:
        return false;
    }
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isHexDigit(QChar c) {
    return isAsciiDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// An exponent: "e" or "E" right after a digit or a separator, then an optional sign and a digit.
bool hasExponent(const QString& text) {
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('e') && text[i] != QLatin1Char('E'))
            continue;
        if (!text[i - 1].isDigit() && !isSeparator(text[i - 1]))
            continue;
        const qsizetype next = isSign(text[i + 1]) ? i + 2 : i + 1;
        if (next < text.size() && text[next].isDigit())
            return true;
    }
    return false;
}

bool isHexadecimal(const QString& text) {
    for (qsizetype i = 0; i + 2 < text.size(); ++i)
        if (text[i] == QLatin1Char('0') &&
            (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')) && isHexDigit(text[i + 2]))
            return true;
    return false;
}

// An opening parenthesis followed, anywhere later, by a closing one.
bool isInParentheses(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('('));
    return open >= 0 && text.lastIndexOf(QLatin1Char(')')) > open;
}

[[noreturn]] void refuse(const QString& original, const QString& built, const QString& reason) {
    qDebug().noquote() << QStringLiteral("originalAmountString: %1, amountString: %2")
                              .arg(ImportException::excerpt(original), ImportException::excerpt(built));
    throw DLParseException(reason);
}

// Whole digits and decimals, as ASCII, with the leading zeros of the one and the trailing zeros of the
// other dropped; nothing when there are more decimals than allowed or more digits than a decimal holds.
std::optional<Decimal> exactAmount(bool negative, QString whole, QString fraction, const char*& why,
                                   int mostDecimals = 2) {
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.size() > mostDecimals) {
        why = mostDecimals == 2 ? "it has more than two decimals." : "it has more than three decimals.";
        return std::nullopt;
    }
    qsizetype leadingZeros = 0;
    while (leadingZeros < whole.size() && whole[leadingZeros] == QLatin1Char('0'))
        ++leadingZeros;
    whole.remove(0, leadingZeros);
    if (whole.size() + fraction.size() > kMostDigits) {
        why = "it has more than 34 digits.";
        return std::nullopt;
    }
    QString built =
        (negative ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole);
    if (!fraction.isEmpty())
        built += QLatin1Char('.') + fraction;
    std::optional<Decimal> amount = Decimal::fromString(built);
    if (!amount)
        why = "it is not a number.";
    return amount;
}

} // namespace

Decimal AmountParser::readAmount(const std::optional<QString>& text) {
    return readAmount(text, Convention());
}

Decimal AmountParser::readAmount(const std::optional<QString>& text, const Convention& convention) {
    if (!text)
        throw DLParseException(QStringLiteral("Missing amount in record."));
    const QString& original = *text;

    qsizetype firstDigit = -1;
    qsizetype lastDigit = -1;
    for (qsizetype i = 0; i < original.size(); ++i) {
        if (original[i].isDigit()) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        }
    }
    if (firstDigit < 0)
        return Decimal(); // no digits: nothing was spent or received
    if (isHexadecimal(original))
        refuse(original, original, notParsedBecause("it is written in hexadecimal."));
    if (hasExponent(original))
        refuse(original, original, notParsedBecause("it has an exponent."));

    // The sign stands before the number, once: a minus sign, a plus sign, or parentheses around it.
    bool negative = isInParentheses(original);
    int signs = negative ? 1 : 0;
    for (qsizetype i = 0; i < firstDigit; ++i) {
        if (isSign(original[i])) {
            ++signs;
            negative = negative || isMinus(original[i]);
        }
    }
    if (signs > 1)
        refuse(original, original, notParsedBecause("it has more than one sign."));
    for (qsizetype i = lastDigit + 1; i < original.size(); ++i)
        if (isSign(original[i]))
            refuse(original, original, notParsed());

    // The number: from the first digit to the last, with the separators right before and after them
    // (",75" and "12."). Text around it (currency, words) is passed over.
    qsizetype start = firstDigit;
    while (start > 0 && isSeparator(original[start - 1]))
        --start;
    qsizetype end = lastDigit + 1;
    while (end < original.size() && isSeparator(original[end]))
        ++end;
    QString number; // digits as ASCII, separators and grouping marks as written
    bool point = false;
    bool comma = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = original[i];
        if (c.isDigit()) {
            number.append(QChar(u'0' + c.digitValue()));
        } else if (isSeparator(c) || isGroupingOnly(c)) {
            number.append(c);
            point = point || c == QLatin1Char('.');
            comma = comma || c == QLatin1Char(',');
        } else {
            refuse(original, number,
                   notParsedBecause("its digits are split by something other than a "
                                    "grouping separator."));
        }
    }

    // Which separator is the decimal one.
    qsizetype decimalAt = -1;
    qsizetype lastSeparator = -1;
    for (qsizetype i = number.size() - 1; i >= 0 && lastSeparator < 0; --i)
        if (isSeparator(number[i]))
            lastSeparator = i;
    if (point && comma) {
        decimalAt = lastSeparator;
    } else if (lastSeparator >= 0) {
        const qsizetype after = number.size() - lastSeparator - 1;
        const QChar mark = number[lastSeparator];
        const bool once = number.count(mark) == 1;
        const bool threeAreDecimals =
            convention.threeDigitsAfterASeparatorAreDecimals &&
            (convention.decimalSeparator.isNull() || convention.decimalSeparator == mark);
        if (after != 3 || (once && threeAreDecimals))
            decimalAt = lastSeparator;
    }
    const QString groupsNotThousands = notParsedBecause("its digit groups are not thousands.");
    const QString whole = decimalAt < 0 ? number : number.left(decimalAt);
    const QString fraction = decimalAt < 0 ? QString() : number.mid(decimalAt + 1);
    for (QChar c : fraction)
        if (!isAsciiDigit(c))
            refuse(original, number, groupsNotThousands);

    // The whole part: a run of digits, then groups of exactly three, each after one grouping mark of a
    // kind other than the decimal separator. It may be empty (",75").
    QString wholeDigits;
    const QChar decimalMark = decimalAt < 0 ? QChar() : number[decimalAt];
    qsizetype i = 0;
    while (i < whole.size() && isAsciiDigit(whole[i]))
        wholeDigits.append(whole[i++]);
    if (i < whole.size() && wholeDigits.isEmpty())
        refuse(original, number, groupsNotThousands);
    while (i < whole.size()) {
        const QChar mark = whole[i++];
        if (point && comma && mark == decimalMark)
            refuse(original, number, groupsNotThousands);
        qsizetype digits = 0;
        while (i < whole.size() && isAsciiDigit(whole[i])) {
            wholeDigits.append(whole[i++]);
            ++digits;
        }
        if (digits != 3)
            refuse(original, number, groupsNotThousands);
    }

    const char* why = nullptr;
    std::optional<Decimal> amount =
        exactAmount(negative, wholeDigits, fraction, why, convention.mostDecimals);
    if (!amount)
        refuse(original, number, notParsedBecause(why));
    return *amount;
}

int AmountParser::currencyDecimals(const QString& currencyCode) {
    static const QStringList threeDecimals{
        QStringLiteral("BHD"), QStringLiteral("IQD"), QStringLiteral("JOD"), QStringLiteral("KWD"),
        QStringLiteral("LYD"), QStringLiteral("OMR"), QStringLiteral("TND")};
    return threeDecimals.contains(currencyCode.trimmed().toUpper()) ? 3 : 2;
}

AmountParser::Convention AmountParser::readingForColumn(const QStringList& texts, int currencyDecimals) {
    // What the column shows of each separator: index 0 the point, 1 the comma.
    struct Seen {
        QString asDecimal;  // a value where it can only be the decimal separator
        QString asGrouping; // a value where it can only group thousands
        bool shown = false; // in any value, whatever it stands for
    };
    std::array<Seen, 2> seen;
    auto index = [](QChar mark) { return mark == QLatin1Char('.') ? 0 : 1; };
    for (const QString& text : texts) {
        // The separators of the number, each with the digits that follow it.
        QList<std::pair<QChar, int>> marks;
        bool wholeIsZero = true;
        bool anyDigit = false;
        for (QChar c : text) {
            if (c.isDigit()) {
                anyDigit = true;
                if (marks.isEmpty())
                    wholeIsZero = wholeIsZero && c.digitValue() == 0;
                else
                    ++marks.last().second;
            } else if (isSeparator(c) && anyDigit) {
                marks.append({c, 0});
            }
        }
        while (!marks.isEmpty() && marks.last().second == 0)
            marks.removeLast(); // "12." ends with a separator that says nothing
        if (marks.isEmpty())
            continue;
        const QChar last = marks.last().first;
        const int after = marks.last().second;
        const qsizetype ofLastKind =
            std::count_if(marks.cbegin(), marks.cend(), [&](const auto& mark) { return mark.first == last; });
        const bool mixed = ofLastKind < marks.size();
        for (const auto& mark : marks)
            seen[size_t(index(mark.first))].shown = true;
        const QString shown = ImportException::excerpt(text.trimmed());
        auto decimal = [&](QChar mark) {
            Seen& of = seen[size_t(index(mark))];
            if (of.asDecimal.isEmpty())
                of.asDecimal = shown;
        };
        auto grouping = [&](QChar mark) {
            Seen& of = seen[size_t(index(mark))];
            if (of.asGrouping.isEmpty())
                of.asGrouping = shown;
        };
        if (mixed) {
            if (ofLastKind == 1)
                decimal(last);
            for (const auto& mark : marks)
                if (mark.first != last)
                    grouping(mark.first);
        } else if (ofLastKind > 1) {
            grouping(last);
        } else if (after != 3 || wholeIsZero) {
            decimal(last);
        }
    }
    Convention convention;
    convention.mostDecimals = std::max(2, currencyDecimals);
    for (QChar mark : {QLatin1Char('.'), QLatin1Char(',')}) {
        const Seen& of = seen[size_t(index(mark))];
        if (!of.asDecimal.isEmpty() && !of.asGrouping.isEmpty())
            throw DLParseException(
                QStringLiteral("Amount could not be parsed: the amounts of this file use \"%1\" both as a "
                               "decimal separator (\"%2\") and to group thousands (\"%3\").")
                    .arg(mark, of.asDecimal, of.asGrouping));
    }
    std::optional<QChar> decimalMark;
    for (QChar mark : {QLatin1Char('.'), QLatin1Char(',')})
        if (!seen[size_t(index(mark))].asDecimal.isEmpty())
            decimalMark = mark;
    if (!decimalMark && currencyDecimals >= 3) {
        // Nothing tells: the currency's own three decimals decide, for a separator the column shows but
        // never to group thousands.
        for (QChar mark : {QLatin1Char('.'), QLatin1Char(',')}) {
            const Seen& of = seen[size_t(index(mark))];
            if (of.shown && of.asGrouping.isEmpty() && !decimalMark)
                decimalMark = mark;
        }
    }
    if (decimalMark) {
        convention.threeDigitsAfterASeparatorAreDecimals = true;
        convention.decimalSeparator = *decimalMark;
    }
    return convention;
}

std::optional<Decimal> AmountParser::readPlainAmount(const QString& text, QString& problem) {
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    QString whole;
    QString fraction;
    while (i < text.size() && isAsciiDigit(text[i]))
        whole.append(text[i++]);
    if (i < text.size() && isSeparator(text[i])) {
        ++i;
        while (i < text.size() && isAsciiDigit(text[i]))
            fraction.append(text[i++]);
    }
    if (i < text.size() || (whole.isEmpty() && fraction.isEmpty())) {
        problem = hasExponent(text) ? QStringLiteral("it has an exponent.")
                                    : QStringLiteral("it is not a plain decimal number.");
        return std::nullopt;
    }
    const char* why = nullptr;
    std::optional<Decimal> amount = exactAmount(negative, whole, fraction, why);
    if (!amount)
        problem = QString::fromLatin1(why);
    return amount;
}
