#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

// What one series of the trends report plots: the overall balance, the month's income total, the month's
// expense total, or one category's monthly amount. Stored and listed by its text: "balance", "income",
// "expense", or the category's cloudID. A cloudID that spells one of the fixed texts (or the popover's
// header marker) never names a category series, so the texts stay unambiguous.
class TrendsSeriesKey {
public:
    enum class Kind { Balance, Income, Expense, Category };

    static inline const QString kBalance = QStringLiteral("balance");
    static inline const QString kIncome = QStringLiteral("income");
    static inline const QString kExpense = QStringLiteral("expense");
    // The row of the popover's list that heads the categories; never a series.
    static inline const QString kCategoriesLabel = QStringLiteral("CategoriesLabel");

    TrendsSeriesKey() = default;
    static TrendsSeriesKey balance() { return TrendsSeriesKey(Kind::Balance, {}); }
    static TrendsSeriesKey income() { return TrendsSeriesKey(Kind::Income, {}); }
    static TrendsSeriesKey expense() { return TrendsSeriesKey(Kind::Expense, {}); }
    static TrendsSeriesKey category(const QString& cloudID) {
        return TrendsSeriesKey(Kind::Category, cloudID);
    }
    // None for an empty text and for the header marker.
    static std::optional<TrendsSeriesKey> fromString(const QString& text);

    Kind kind() const { return kind_; }
    bool isCategory() const { return kind_ == Kind::Category; }
    // Empty unless a category series.
    const QString& categoryCloudID() const { return cloudID_; }
    QString toString() const;

    bool operator==(const TrendsSeriesKey& other) const = default;

private:
    TrendsSeriesKey(Kind kind, QString cloudID) : kind_(kind), cloudID_(std::move(cloudID)) {}
    Kind kind_ = Kind::Balance;
    QString cloudID_;
};

inline size_t qHash(const TrendsSeriesKey& key, size_t seed = 0) {
    return qHash(key.toString(), seed);
}

Q_DECLARE_METATYPE(TrendsSeriesKey)
