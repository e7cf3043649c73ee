#include "model/CurrencyFormatter.h"

namespace {
bool isZeroNumber(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().isZero();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toLongLong() == 0;
    default:
        return false;
    }
}
} // namespace

QString CurrencyFormatter::stringForObjectValue(const QVariant& value) const {
    if (!isZeroNumber(value))
        return NumberFormatter::stringForObjectValue(value);
    // The locale's own digit one, not only "1": a locale with native digits writes one unit without any "1".
    QString text = formattedDecimal(Decimal(1));
    text.replace(digitSymbol(1), digitSymbol(0));
    return text;
}
