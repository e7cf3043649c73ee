#include "platform/foundation/CNumericLocaleScope.h"

CNumericLocaleScope::CNumericLocaleScope() {
    // The thread's locale as it stands (the global one unless the thread set its own), with only its
    // numeric category replaced.
    locale_t current = duplocale(uselocale(locale_t(nullptr)));
    if (!current)
        return;
    numeric_ = newlocale(LC_NUMERIC_MASK, "C", current);
    if (!numeric_) {
        freelocale(current);
        return;
    }
    previous_ = uselocale(numeric_);
}

CNumericLocaleScope::~CNumericLocaleScope() {
    if (!numeric_)
        return;
    uselocale(previous_);
    freelocale(numeric_);
}
