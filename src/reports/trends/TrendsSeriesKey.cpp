/*
 * Maps series keys to their stored texts and back; a text that is neither fixed, empty nor the
 * header marker is taken as a cloudID, without checking that such a category exists.
 */
#include "reports/trends/TrendsSeriesKey.h"

std::optional<TrendsSeriesKey> TrendsSeriesKey::fromString(const QString& text) {
    if (text == kBalance)
        return balance();
    if (text == kIncome)
        return income();
    if (text == kExpense)
        return expense();
    if (text.isEmpty() || text == kCategoriesLabel)
        return std::nullopt;
    return category(text);
}

QString TrendsSeriesKey::toString() const {
    switch (kind_) {
    case Kind::Balance:
        return kBalance;
    case Kind::Income:
        return kIncome;
    case Kind::Expense:
        return kExpense;
    case Kind::Category:
        break;
    }
    return cloudID_;
}
