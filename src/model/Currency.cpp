/*
 * Keeps the currency records, finds and orders them by code and name, and brings them in line with
 * a currency list. The list arrives as bytes from a file or a download, and both ways end in the
 * same updateCurrenciesInContext(), which parses everything before it touches a record.
 * Conversions only gather the rates and codes here and leave the arithmetic to CurrencyRates. The
 * home currency comes from the settings record of a context. Storing the changed records is left
 * to the caller or to the `save` callback.
 */
#include "model/Currency.h"

#include "model/CurrencyList.h"
#include "model/CurrencyRates.h"
#include "model/Global.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {
// Slots: the attributes in the order of describe(), then the to-one relationships.
enum Slot {
    kCode,
    kName,
    kRate,
};
// Positions in describe()'s relationships.
enum Relationship {};
} // namespace

// The rate has no default, so a new currency has none until one is set, and rateBasedOn() answers
// none for it.
EntityDescription Currency::describe() {
    EntityDescription entity;
    entity.name = QString::fromLatin1(kEntityName);
    entity.attributes = {
        {QStringLiteral("code"), AttributeType::Text, false, QVariant()},
        {QStringLiteral("name"), AttributeType::Text, true, QVariant()},
        {QStringLiteral("rate"), AttributeType::Decimal, true, QVariant()},
    };
    entity.relationships = {};
    entity.makeObject = [] { return new Currency; };
    return entity;
}

QString Currency::code() const {
    return textAt(kCode);
}
void Currency::setCode(const QString& value) {
    setTextAt(kCode, value);
}
QString Currency::name() const {
    return textAt(kName);
}
void Currency::setName(const QString& value) {
    setTextAt(kName, value);
}
std::optional<Decimal> Currency::rate() const {
    return optionalDecimalAt(kRate);
}
void Currency::setRate(const std::optional<Decimal>& value) {
    setDecimalAt(kRate, value);
}

// The code already identifies the record, so describe() neither lists a cloudID attribute nor sets
// givesCloudID.
QString Currency::cloudID() const {
    return code();
}

const QString Currency::ratesUpdatedAtKey = QStringLiteral("DLCurrencyRatesUpdatedAt");

namespace {

// Starts the download of the list for the database of `databaseID`; false when no server address is set.
bool startDownload(const QString& databaseID, CurrencyListDownloader::SuccessHandler success,
                   CurrencyListDownloader::FailureHandler failure, QObject* receiver) {
    const std::optional<QUrl> address = CurrencyListDownloader::listAddress(
        CurrencyListDownloader::configuredServerAddress(),
        CurrencyListDownloader::token(databaseID, CurrencyListDownloader::systemCode()));
    // Neither handler is called in this case; the result is the only sign that no download began.
    if (!address)
        return false;
    CurrencyListDownloader::load(*address, receiver ? receiver : QCoreApplication::instance(),
                                 std::move(success), std::move(failure));
    return true;
}

} // namespace

ObjectContext* Currency::moc() {
    return ObjectContext::mainContext();
}

QList<Currency*> Currency::sorted() {
    return sortedInContext(mainContext());
}

QList<Currency*> Currency::sortedInContext(ObjectContext& context) {
    QList<Currency*> currencies = allInContext(context);
    std::sort(currencies.begin(), currencies.end(),
              [](const Currency* a, const Currency* b) { return a->compare(*b) < 0; });
    return currencies;
}

QList<Currency*> Currency::sortedWithCurrencyOnTop(const Currency* top) {
    QList<Currency*> currencies = sorted();
    if (top) {
        // Compared by code and not by pointer, so `top` may be a record of another context.
        auto found = std::find_if(currencies.begin(), currencies.end(),
                                  [top](const Currency* c) { return c->code() == top->code(); });
        // The rotation moves one element and keeps the order of the rest: A B C D with C on top
        // becomes C A B D.
        if (found != currencies.end())
            std::rotate(currencies.begin(), found, found + 1);
    }
    return currencies;
}

int Currency::compare(const Currency& other) const {
    const int byName = CurrencyRates::compareNames(name(), other.name());
    if (byName != 0)
        return byName;
    // Equal names are settled by code, so two currencies both named "Dollar" with the codes AUD
    // and USD sort with AUD first. Zero is left for records that share both name and code.
    return code() < other.code() ? -1 : code() > other.code() ? 1 : 0;
}

int Currency::compareWithHomeCurrencyOnTop(const Currency& other) const {
    return compareWithHomeCurrencyOnTop(other, homeCurrency());
}

// Without a home currency this is the plain order of compare(). Home is recognised by its code, so
// `home` may be a different object from the records being sorted.
int Currency::compareWithHomeCurrencyOnTop(const Currency& other, const Currency* home) const {
    if (home) {
        const bool thisIsHome = code() == home->code();
        const bool otherIsHome = other.code() == home->code();
        // Both home is the same currency: equal, so that the ordering stays irreflexive.
        if (thisIsHome != otherIsHome)
            return thisIsHome ? -1 : 1;
    }
    return compare(other);
}

Currency* Currency::withCode(const QString& code, ObjectContext& context) {
    const QList<Currency*> found = findByPredicate(Key(QStringLiteral("code")) == code, context);
    if (found.size() > 1) {
        // The bytes are kept in a local because constData() points into them, and they must still
        // exist when the assertion reads the message.
        const QByteArray message = QStringLiteral("Unexpected currency count of %1 for code %2")
                                       .arg(found.size())
                                       .arg(code)
                                       .toUtf8();
        DL_ASSERT(found.size() <= 1, message.constData());
    }
    return found.isEmpty() ? nullptr : found.first();
}

Currency* Currency::homeCurrencyInContext(ObjectContext& context) {
    return Global::sharedInstanceInContext(context)->homeCurrency();
}

Currency* Currency::homeCurrency() const {
    return homeCurrencyInContext(mainContext());
}

// The code must name a currency already in this context, so the currencies have to be seeded
// before a home currency is chosen.
void Currency::changeUserHomeCurrencyTo(const QString& code, ObjectContext& context) {
    DL_ASSERT(!code.isEmpty(), "should specify a home currency to set to");
    DL_ASSERT(withCode(code, context) != nullptr, "The specified currency should exist");
    Global::sharedInstanceInContext(context)->setHomeCurrencyCode(code);
}

// A null currency goes into the error as an empty code, while the other side keeps its own. Rates
// are passed on unchecked as optionals, so a missing rate is dealt with in
// CurrencyRates::exchange().
ExchangeResult Currency::exchange(const Decimal& amount, const Currency* source,
                                  const Currency* destination) {
    if (!source || !destination)
        return ExchangeResult::failure(CurrencyRates::missingCurrencyError(
            source ? source->code() : QString(), destination ? destination->code() : QString()));
    return CurrencyRates::exchange(amount, source->rate(), destination->rate(), source->code(),
                                   destination->code());
}

// With a rate of 1.5 here and 2 there the result is 0.75; with 1 and 3 it is 0.3333333333.
std::optional<Decimal> Currency::rateBasedOn(const Currency& other) const {
    const std::optional<Decimal> mine = rate();
    const std::optional<Decimal> theirs = other.rate();
    if (!mine || !theirs)
        return std::nullopt;
    return CurrencyRates::rateBasedOn(*mine, *theirs);
}

// Also none when the main context has no home currency.
std::optional<Decimal> Currency::rateBasedOnHomeCurrency() const {
    const Currency* home = homeCurrency();
    return home ? rateBasedOn(*home) : std::nullopt;
}

std::optional<Decimal> Currency::decimalFromStringRate(const QString& text) {
    return CurrencyList::decimalFromStringRate(text);
}

// Meant for a store without currencies: each entry is then inserted, and inserted rates do not
// count as changed, so the update has to answer false. An unreadable file becomes empty data,
// which the parser refuses; the store stays empty and the assertion below fails.
void Currency::seedCurrenciesInContext(ObjectContext& context, const QString& path) {
    QFile file(path);
    const bool read = file.open(QIODevice::ReadOnly);
    const QByteArray data = read ? file.readAll() : QByteArray();
    const bool changedRates = updateCurrenciesInContext(context, data);
    // A store must never start without its currencies: the home currency is chosen among them next.
    DL_ASSERT(!changedRates && countInContext(context) > 0, "Failed to seed currencies");
}

// The result speaks of rates only. A list that merely renames or adds currencies changes records
// and still gives false.
bool Currency::updateCurrenciesInContext(ObjectContext& context, const QByteArray& data) {
    QString reason;
    const std::optional<CurrencyList> list = CurrencyList::fromData(data, &reason);
    if (!list) {
        qWarning("WARNING: UNEXPECTED currencies.plist");
        qInfo("The currency list was refused: %s", qUtf8Printable(reason));
        return false;
    }

    int matched = 0;
    int added = 0;
    int updatedRates = 0;
    for (const CurrencyListEntry& entry : list->entries) {
        // Looked up by code, so a known currency keeps its record, and with it whatever refers to
        // that record, and only its differing values are written.
        if (Currency* currency = withCode(entry.code, context)) {
            if (currency->name() != entry.name) {
                qInfo("Updating name for currency %s", qUtf8Printable(entry.code));
                currency->setName(entry.name);
            }
            // A stored currency without a rate differs from any listed rate, so receiving its
            // first one counts as a change.
            if (currency->rate() != entry.rate) {
                currency->setRate(entry.rate);
                ++updatedRates;
            }
            ++matched;
        } else {
            Currency* inserted = insertInContext(context);
            inserted->setCode(entry.code);
            inserted->setName(entry.name);
            inserted->setRate(entry.rate);
            ++added;
        }
    }
    if (added > 0)
        qInfo("Added %d currencies", added);
    if (updatedRates > 0)
        qInfo("Updated rate for %d currencies", updatedRates);

    // A list that leaves out currencies of the store keeps them: accounts may name them.
    if (countInContext(context) != matched + added) {
        // Codes are unique within a list, so matched plus added equals its entries, and a
        // different count points to records it does not name. With 3 stored, 2 matched and 1
        // added, the store holds 4 against 3, and one code is reported.
        QStringList missing;
        QSet<QString> listed;
        for (const CurrencyListEntry& entry : list->entries)
            listed.insert(entry.code);
        for (const Currency* currency : allInContext(context))
            if (!listed.contains(currency->code()))
                missing.append(currency->code());
        // Sorted so that the warning reads the same whatever order the records were fetched in.
        missing.sort();
        qWarning("WARNING: the currency list does not name %s; they are kept as they are",
                 qUtf8Printable(missing.join(QStringLiteral(", "))));
    }

    UserDefaults& defaults = UserDefaults::standard();
    // This is the list's own timestamp, not the time it arrived. It is written even when no rate
    // changed, but not for a refused list, which has returned earlier.
    defaults.setObject(list->timestamp, ratesUpdatedAtKey);
    defaults.synchronize();
    return updatedRates > 0;
}

void Currency::updateCurrenciesInContext(ObjectContext& context, std::function<void()> save,
                                         QObject* receiver) {
    // The handler runs after this function has returned and holds only a pointer, so the context
    // must outlive the download.
    ObjectContext* target = &context;
    startDownload(
        Global::sharedInstanceInContext(context)->databaseID(),
        [target, save](const QByteArray& data) {
            // The list is applied first and `save` is called only after a changed rate; an empty
            // `save` is allowed and leaves the changes unsaved.
            if (updateCurrenciesInContext(*target, data) && save)
                save();
        },
        [](const Error& error) {
            qWarning("Error getting rates: %s", qUtf8Printable(error.localizedDescription));
        },
        receiver);
}

// Hands the downloaded data to the caller and applies nothing; the database ID comes from the
// shared settings record.
void Currency::loadRemoteCurrencyData(CurrencyListDownloader::SuccessHandler success,
                                      CurrencyListDownloader::FailureHandler failure, QObject* receiver) {
    startDownload(Global::sharedInstance()->databaseID(), std::move(success), std::move(failure), receiver);
}
