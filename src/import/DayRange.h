#pragma once

#include "platform/foundation/Date.h"

#include <optional>

// The first and the last of a set of days; none while the set is empty.
struct DayRange {
    std::optional<Date> first;
    std::optional<Date> last;
    void include(const Date& day) {
        if (!first || day.isEarlierThan_DL(*first))
            first = day;
        if (!last || day.isLaterThan_DL(*last))
            last = day;
    }
};
