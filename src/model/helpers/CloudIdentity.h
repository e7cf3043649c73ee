#pragma once

#include <QString>

namespace CloudIdentity {
// A new global identifier of a record: an upper-case hyphenated UUID, 36 characters.
QString newCloudID();
} // namespace CloudIdentity
