#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// The one settings record of the database.
class Global : public Entity<Global> {
public:
    static constexpr const char* kEntityName = "Global";
    static EntityDescription describe();

    // Not stored: every device's settings record is the same record, "Global".
    QString cloudID() const override;

    QString homeCurrencyCode() const;
    void setHomeCurrencyCode(const QString& value);
    QString databaseID() const;
    void setDatabaseID(const QString& value);
    QVariantMap currencies() const;
    void setCurrencies(const QVariantMap& value);
};
