#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// A currency of the currency list; its code is its identity.
class Currency : public Entity<Currency> {
public:
    static constexpr const char* kEntityName = "Currency";
    static EntityDescription describe();

    // Not stored: the currency's code.
    QString cloudID() const override;

    QString code() const;
    void setCode(const QString& value);
    QString name() const;
    void setName(const QString& value);
    std::optional<Decimal> rate() const;
    void setRate(const std::optional<Decimal>& value);
};
