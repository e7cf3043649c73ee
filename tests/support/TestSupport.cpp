#include "support/TestSupport.h"

#include "platform/foundation/Assert.h"

namespace test {
Decimal dec(const char* text) {
    std::optional<Decimal> value = Decimal::fromString(std::string_view(text));
    DL_ASSERT(value.has_value(), "test decimal text spells no number");
    return *value;
}
} // namespace test
