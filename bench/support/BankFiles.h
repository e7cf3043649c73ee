#pragma once

#include <QByteArray>

namespace bench {

// Amounts and names vary from line to line, as in a real statement.
QByteArray amountText(int i);
// An SGML OFX statement of one checking account with that many lines (50,000 lines make about 10 MB).
QByteArray makeOFX(int lines);

} // namespace bench
