#include "import/BankLineKeys.h"

#include <QHash>

size_t qHash(const AmountKey& key, size_t seed) {
    return qHashMulti(seed, key.cents, key.other);
}

AmountKey amountKey(const Decimal& amount) {
    const Decimal scaled = amount * Decimal(100);
    const std::optional<int64_t> cents = scaled.toInt64();
    if (cents && Decimal(*cents) == scaled)
        return {*cents, QString()};
    return {0, amount.toString()}; // canonical: equal values give equal texts
}

size_t qHash(const LineKey& key, size_t seed) {
    return qHashMulti(seed, key.title, key.amount, key.day);
}

size_t qHash(const FitIDKey& key, size_t seed) {
    return qHashMulti(seed, key.fitID, key.amount);
}

BankLineKeys bankLineKeys(const std::optional<QString>& fitID, const QString& title,
                          const std::optional<Decimal>& amount, const std::optional<Date>& date) {
    BankLineKeys keys;
    if (!amount)
        return keys;
    const AmountKey amountOf = amountKey(*amount);
    if (fitID)
        keys.fitID = FitIDKey{*fitID, amountOf};
    if (!title.isNull() && date)
        keys.line = LineKey{title, amountOf, date->toMSecsSinceEpoch()};
    return keys;
}

QString presentText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QString bankName(const ActivityLine& line) {
    return presentText(line.name.value_or(QString()));
}

BankLineKeys fileLineKeys(const ActivityLine& line) {
    return bankLineKeys(line.fitID, bankName(line), line.amount, line.date);
}
