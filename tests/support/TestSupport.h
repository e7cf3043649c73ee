#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>
#include <QTest>

// Shared helpers of the test suite.
namespace test {
// A decimal from text that the test knows to be a number.
Decimal dec(const char* text);
} // namespace test

namespace QTest {
// Lets QCOMPARE print decimals.
template <> inline char* toString(const Decimal& value) { return qstrdup(value.toStdString().c_str()); }
} // namespace QTest
