/*
 * Builds decimals and days from literals in test code; text that does not parse trips an
 * assertion, so callers get plain values instead of optionals to unwrap.
 */
#include "support/TestSupport.h"

#include "platform/foundation/Assert.h"

namespace test {
Decimal dec(const char* text) {
    std::optional<Decimal> value = Decimal::fromString(std::string_view(text));
    DL_ASSERT(value.has_value(), "test decimal text spells no number");
    return *value;
}

Date day(const char* text) {
    std::optional<Date> value = Date::fromDayString(QString::fromLatin1(text));
    DL_ASSERT(value.has_value(), "test day text spells no day");
    return *value;
}

Date day(int year, int month, int dayOfMonth) {
    return Date::dateWithYear_DL(year, month, dayOfMonth);
}
} // namespace test
