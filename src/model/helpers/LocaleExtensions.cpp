/*
 * Finds a currency's symbol by formatting the number one and keeping the text before its digit.
 */
#include "model/helpers/LocaleExtensions.h"

#include "platform/text/NumberFormatter.h"

QString currencySymbolForCode_dl(const QString& currencyCode,
                                 const std::optional<QString>& localeIdentifier) {
    NumberFormatter formatter(NumberFormatter::Style::None,
                              localeIdentifier.value_or(UserLocale::numbersIdentifier()));
    // A fixed pattern puts the sign in front whatever the locale's own habit, so that the symbol
    // ends up before the digit.
    formatter.setFormat(QStringLiteral("¤#,##0.00"));
    formatter.setCurrencyCode(currencyCode);
    const QString one = formatter.stringFromNumber(Decimal(1));
    // The locale's own digit one: a locale with native digits writes no "1".
    const qsizetype digit = one.indexOf(formatter.digitSymbol(1));
    if (digit < 0)
        return currencyCode;
    QString symbol = one.left(digit);
    symbol.remove(QChar(0x00A0));
    return symbol;
}
