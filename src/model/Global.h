#pragma once

#include "platform/data/Entity.h"
#include "platform/foundation/Error.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class Currency;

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

    // The context's one settings record, created (with a new database identifier) when missing; not
    // saved here.
    static Global* sharedInstance();
    static Global* sharedInstanceInContext(ObjectContext& context);
    static ObjectContext* applicationManagedObjectContext();
    // The currency of homeCurrencyCode in this record's context; none when it is not there.
    Currency* homeCurrency() const;
    // Lets the currency formatters ask for the main context's home currency code.
    static void connectHomeCurrencyToFormatters();

    // The application password (see ApplicationPassword): a salted hash in the system keyring.
    static bool hasPassword();
    static bool passwordMatches(const QString& text);
    static QString passwordIdentifier();
    static std::optional<Error> setPassword(const QString& text);
    static std::optional<Error> removePassword();
};
