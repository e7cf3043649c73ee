#pragma once

#include <QString>

namespace CloudIdentity {
// A new global identifier of a record: an upper-case hyphenated UUID, 36 characters, time-ordered:
// identifiers made later sort after earlier ones of another millisecond.
QString newCloudID();
} // namespace CloudIdentity
