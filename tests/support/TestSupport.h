#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Decimal.h"

#include <QString>
#include <QTest>

// Shared helpers of the test suite.
namespace test {
// A decimal from text that the test knows to be a number.
Decimal dec(const char* text);
// A calendar day from "YYYY-MM-DD" text the test knows to be one, or from its numbers.
Date day(const char* text);
Date day(int year, int month, int dayOfMonth);
} // namespace test

namespace QTest {
// Lets QCOMPARE print decimals.
template <> inline char* toString(const Decimal& value) {
    return qstrdup(value.toStdString().c_str());
}
} // namespace QTest
