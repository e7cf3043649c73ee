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

    static PayeeRenameRule* insertInContext(ObjectContext& context) {
        return context.insertNewObject<PayeeRenameRule>();
    }
    // The rule whose `from` is exactly the text; further ones of the same text are deleted.
    static PayeeRenameRule* lookup(const QString& payee, ObjectContext& context);
    // The rule for `from`, created when missing, now mapping to `to`.
    static PayeeRenameRule* addRenameRule(const QString& from, const QString& to, ObjectContext& context);
};
