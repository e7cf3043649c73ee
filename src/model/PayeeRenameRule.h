#pragma once

#include "platform/data/Entity.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// A rule that replaces one payee text by another.
class PayeeRenameRule : public Entity<PayeeRenameRule> {
public:
    static constexpr const char* kEntityName = "PayeeRenameRule";
    static EntityDescription describe();

    QString from() const;
    void setFrom(const QString& value);
    QString to() const;
    void setTo(const QString& value);

    void setCloudID(const QString& value);
    // Gives the record a new upper-case UUID as its cloudID unless it already has one.
    void awakeFromInsert() override;
};
