/*
 * Converts amounts by the ratio of two rates, re-bases a rate onto another, and orders currency
 * names by language. Failures come back as values: exchange returns an ExchangeResult carrying an
 * error of this class's domain, rateBasedOn an empty optional. The name comparison is separate
 * from the arithmetic and shares one collator, opened at its first use and kept until the program
 * ends.
 */
#include "model/CurrencyRates.h"

#include "platform/foundation/Assert.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <memory>

const QString CurrencyRates::errorDomain = QStringLiteral("DLCurrencyErrorDomain");

namespace {

QString shown(const QString& code) {
    return code.isEmpty() ? QStringLiteral("none") : code;
}

// The decimal type reaches about 10^6144; products are kept well below it.
const Decimal& largestProduct() {
    static const Decimal largest = *Decimal::fromString(std::string_view("1e6000"));
    return largest;
}

struct CollatorDeleter {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// The locale is read once, at the first call; a default locale changed later does not alter the
// order of names.
UCollator* collator() {
    // Secondary strength: accents count, letter case does not.
    static std::unique_ptr<UCollator, CollatorDeleter> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* made = ucol_open(QLocale().name().toUtf8().constData(), &status);
        if (U_FAILURE(status)) {
            // ICU functions do nothing when handed a status that already holds a failure, so it
            // must be cleared before the second attempt.
            status = U_ZERO_ERROR;
            made = ucol_open("", &status);
        }
        DL_ASSERT(U_SUCCESS(status) && made, "no collator for currency names");
        ucol_setStrength(made, UCOL_SECONDARY);
        return std::unique_ptr<UCollator, CollatorDeleter>(made);
    }();
    return instance.get();
}

} // namespace

Error CurrencyRates::missingCurrencyError(const QString& sourceCode, const QString& destinationCode) {
    return Error::make(errorDomain, MissingCurrency,
                       QStringLiteral("Both source and destination currencies cannot be nil. Source: %1, "
                                      "destination: %2")
                           .arg(shown(sourceCode), shown(destinationCode)));
}

ExchangeResult CurrencyRates::exchange(const Decimal& amount, const std::optional<Decimal>& sourceRate,
                                       const std::optional<Decimal>& destinationRate,
                                       const QString& sourceCode, const QString& destinationCode) {
    // The source is tested first, so when both rates are unusable the error names the source. Past
    // this loop both optionals hold a positive rate, which the dereferences and the division below
    // rely on.
    for (const auto& [rate, code] :
         {std::pair{sourceRate, sourceCode}, std::pair{destinationRate, destinationCode}})
        if (!rate || rate->sign() <= 0)
            return ExchangeResult::failure(
                Error::make(errorDomain, UnusableRate,
                            QStringLiteral("The currency %1 has no usable exchange rate.").arg(shown(code))));
    // Returning early keeps extra digits: 1.004 stays 1.004, where a ratio of 1 would round it to
    // 1.00.
    if (*sourceRate == *destinationRate)
        return ExchangeResult::success(amount);

    // Source rate 1.25 and destination rate 2 give the ratio 1.6, so 10.01 becomes 16.016 and then
    // 16.02. The ratio itself is not cut to cents, only the product.
    const std::optional<Decimal> ratio = destinationRate->dividedBy(*sourceRate);
    // Dividing the limit by the ratio allows the test before multiplying: with a ratio of 2,
    // amounts up to 5e5999 pass. The absolute value makes the limit the same for negative amounts.
    const std::optional<Decimal> largestAmount = ratio ? largestProduct().dividedBy(*ratio) : std::nullopt;
    // A product whose cents 34 digits cannot hold is refused rather than rounded at a higher digit.
    const std::optional<Decimal> converted = ratio && largestAmount && amount.absolute_dl() <= *largestAmount
                                                 ? amount.multipliedAndRounded(*ratio, 2)
                                                 : std::nullopt;
    // A failed division, an amount over the limit and a product that cannot be rounded to cents
    // all end in this one error.
    if (!converted)
        return ExchangeResult::failure(
            Error::make(errorDomain, OutOfRange,
                        QStringLiteral("The amount %1 in %2 is too large to convert into %3.")
                            .arg(amount.toString(), shown(sourceCode), shown(destinationCode))));
    return ExchangeResult::success(*converted);
}

std::optional<Decimal> CurrencyRates::rateBasedOn(const Decimal& rate, const Decimal& otherRate) {
    const std::optional<Decimal> quotient = rate.dividedBy(otherRate);
    if (!quotient)
        return std::nullopt;
    // A rate of 2 based on 3 gives 0.6666666667. A positive quotient below 0.00000000005 becomes
    // zero, which exchange would refuse as a rate.
    return quotient->rounded(10, Decimal::RoundingMode::Plain);
}

// Zero does not mean identical text: "Euro" and "EURO" compare equal, so a caller that needs a
// fixed order must break such ties itself. Lengths are passed in UTF-16 units.
int CurrencyRates::compareNames(const QString& left, const QString& right) {
    const UCollationResult result =
        ucol_strcoll(collator(), reinterpret_cast<const UChar*>(left.utf16()), int32_t(left.size()),
                     reinterpret_cast<const UChar*>(right.utf16()), int32_t(right.size()));
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}
