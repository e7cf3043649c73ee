/*
 * Describes the settings record to the data layer, reads and writes its attributes by slot number,
 * and finds or creates the single record of a context. It also links that record to the currency
 * formatters, which get the home code only after connectHomeCurrencyToFormatters has run. The
 * password functions touch no record; they pass straight to ApplicationPassword.
 */
#include "model/Global.h"

#include "model/ApplicationPassword.h"
#include "model/Currency.h"
#include "model/General.h"
#include "platform/foundation/Assert.h"

#include <QUuid>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kHomeCurrencyCode,
    kDatabaseID,
    kCurrencies,
};
// Positions in describe()'s relationships.
enum Relationship {};
} // namespace

EntityDescription Global::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    // The position in this list is the slot number the accessors use. An attribute added or moved
    // here needs the same change in Slot, or homeCurrencyCode and its neighbours would read and
    // write each other's values.
    entity.attributes = {
        {QStringLiteral("homeCurrencyCode"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("databaseID"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("currencies"), AttributeType::Archived, true, QVariant()},
    };
    entity.relationships = {};
    entity.makeObject = [] { return new Global; };
    return entity;
}

QString Global::homeCurrencyCode() const {
    return textAt(kHomeCurrencyCode);
}
void Global::setHomeCurrencyCode(const QString& value) {
    setTextAt(kHomeCurrencyCode, value);
}
QString Global::databaseID() const {
    return textAt(kDatabaseID);
}
void Global::setDatabaseID(const QString& value) {
    setTextAt(kDatabaseID, value);
}
QVariantMap Global::currencies() const {
    return mapAt(kCurrencies);
}

QString Global::cloudID() const {
    return QStringLiteral("Global");
}

Global* Global::sharedInstance() {
    return sharedInstanceInContext(mainContext());
}

// Asking can change the context: when no record exists, one is inserted, so a computation that
// must only read should use HomeCurrency::codeInContext instead.
Global* Global::sharedInstanceInContext(ObjectContext& context) {
    const QList<Global*> found = allInContext(context);
    if (found.size() > 1) {
        const QByteArray message = QStringLiteral("Expected one Global, found %1").arg(found.size()).toUtf8();
        DL_ASSERT(found.size() <= 1, message.constData());
    }
    if (!found.isEmpty())
        return found.first();
    Global* global = insertInContext(context);
    // The identifier is 36 characters of upper-case hexadecimal digits and hyphens, which fit
    // unescaped into the token of the currency list request. The home currency code is left unset.
    global->setDatabaseID(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    return global;
}

ObjectContext* Global::applicationManagedObjectContext() {
    return ObjectContext::mainContext();
}

// A record that belongs to no context has nowhere to look up a currency, so the answer is null.
Currency* Global::homeCurrency() const {
    ObjectContext* context = managedObjectContext();
    return context ? Currency::withCode(homeCurrencyCode(), *context) : nullptr;
}

bool Global::hasPassword() {
    return ApplicationPassword::hasPassword();
}
bool Global::passwordMatches(const QString& text) {
    return ApplicationPassword::passwordMatches(text);
}
QString Global::passwordIdentifier() {
    return ApplicationPassword::passwordIdentifier();
}
std::optional<Error> Global::setPassword(const QString& text) {
    return ApplicationPassword::setPassword(text);
}
std::optional<Error> Global::removePassword() {
    return ApplicationPassword::removePassword();
}

void Global::connectHomeCurrencyToFormatters() {
    // The lambda captures nothing and finds the main context and its record at each call, so a new
    // home code or another main context counts from the next formatter on. Because it goes through
    // sharedInstanceInContext, merely asking for a home formatter can insert the settings record.
    General::setHomeCurrencyCodeProvider([]() -> QString {
        ObjectContext* context = ObjectContext::mainContext();
        return context ? sharedInstanceInContext(*context)->homeCurrencyCode() : QString();
    });
}
