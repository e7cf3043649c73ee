/*
 * Turns the bytes of a property list into a checked list of currencies, or refuses them as a whole
 * with a reason. The checks run from the outside in: size, format, the two top-level values, then
 * each entry. The first failure ends the work, so a caller never receives part of a list. Rates
 * pass through text into exact decimals and are rounded before their range is checked.
 */
#include "model/CurrencyList.h"

#include "platform/plist/PropertyList.h"

#include <QLocale>
#include <QSet>

// The resource object of the static library is only linked when something names it.
static void initCurrencyResources() {
    // The macro declares a function of the global namespace, so this call must stay outside the
    // unnamed namespace below or it would not link.
    Q_INIT_RESOURCE(currencies);
}

namespace {

// Lists are a few hundred entries; anything far larger is not a currency list.
constexpr qsizetype maximumListBytes = 4 * 1024 * 1024;

// The type is tested first because toString() would also turn a number into text and let it pass
// as a code or name.
std::optional<QString> stringValue(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The number's text form: a real as the shortest text that reads back as the same double (the digits
// the list was written with), an integer as its digits.
std::optional<QString> numberText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
        // A rate written as 0.1 becomes "0.1", so the binary error of the double does not reach
        // the decimal.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    default:
        return std::nullopt;
    }
}

// Only the capitals A to Z count: "USD" passes, "usd" and "US1" do not.
bool isCurrencyCode(const QString& code) {
    if (code.size() != 3)
        return false;
    for (QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    return true;
}

std::optional<CurrencyList> refuse(QString* reason, const QString& why) {
    if (reason)
        *reason = why;
    return std::nullopt;
}

} // namespace

std::optional<CurrencyList> CurrencyList::fromData(const QByteArray& data, QString* reason) {
    if (data.isEmpty())
        return refuse(reason, QStringLiteral("the data is empty"));
    // Tested before parsing, so oversized data never reaches the parser; exactly 4194304 bytes
    // still pass.
    if (data.size() > maximumListBytes)
        return refuse(reason, QStringLiteral("the data is too large for a currency list"));

    QString problem;
    std::optional<QVariant> root = PropertyList::fromData(data, &problem);
    if (!root)
        return refuse(reason, QStringLiteral("the data is not a property list (%1)").arg(problem));
    if (root->typeId() != QMetaType::QVariantMap)
        return refuse(reason, QStringLiteral("the property list is not a dictionary"));
    const QVariantMap dictionary = root->toMap();

    // A missing key yields an invalid value, which fails the type test just as a value of the
    // wrong type does.
    const QVariant rates = dictionary.value(QStringLiteral("rates"));
    if (rates.typeId() != QMetaType::QVariantList)
        return refuse(reason, QStringLiteral("there is no \"rates\" array"));
    const QVariant timestamp = dictionary.value(QStringLiteral("timestamp"));
    if (timestamp.typeId() != QMetaType::QDateTime || !timestamp.toDateTime().isValid())
        return refuse(reason, QStringLiteral("there is no \"timestamp\" date"));

    CurrencyList list;
    list.timestamp = timestamp.toDateTime().toUTC();
    QSet<QString> codes;
    const QVariantList entries = rates.toList();
    list.entries.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Entries are counted from zero, so the third one is reported as "entry 2".
        const QString where = QStringLiteral("entry %1").arg(i);
        if (entries[i].typeId() != QMetaType::QVariantMap)
            return refuse(reason, where + QStringLiteral(" is not a dictionary"));
        const QVariantMap entry = entries[i].toMap();
        std::optional<QString> code = stringValue(entry.value(QStringLiteral("code")));
        if (!code || !isCurrencyCode(*code))
            return refuse(reason, where + QStringLiteral(" has no three-letter code"));
        // Currency looks records up by code and counts one match or insertion per entry; a
        // repeated code would count the same record twice.
        if (codes.contains(*code))
            return refuse(reason, where + QStringLiteral(" repeats the code ") + *code);
        std::optional<QString> name = stringValue(entry.value(QStringLiteral("name")));
        // Trimming serves the test only; the name is kept with its blanks as written.
        if (!name || name->trimmed().isEmpty())
            return refuse(reason, where + QStringLiteral(" (%1) has no name").arg(*code));
        std::optional<QString> rateText = numberText(entry.value(QStringLiteral("rate")));
        std::optional<Decimal> rate = rateText ? decimalFromStringRate(*rateText) : std::nullopt;
        if (!rate)
            return refuse(reason, where + QStringLiteral(" (%1) has a rate that is not a number").arg(*code));
        // The rate is already rounded here, so a positive one too small for the kept digits has
        // become zero and is refused. The largest rate itself is still accepted.
        if (rate->sign() <= 0 || *rate > largestRate())
            return refuse(reason, where + QStringLiteral(" (%1) has the rate %2, which no currency can have")
                                              .arg(*code, *rateText));
        codes.insert(*code);
        list.entries.append(CurrencyListEntry{*code, *name, *rate});
    }
    return list;
}

QString CurrencyList::bundledListPath() {
    // The resource must be registered before anyone opens the returned path.
    initCurrencyResources();
    return QStringLiteral(":/DefaultCurrencies.plist");
}

// Currency::decimalFromStringRate() comes here too, so both round to the same number of digits.
std::optional<Decimal> CurrencyList::decimalFromStringRate(const QString& text) {
    std::optional<Decimal> value = Decimal::fromString(text);
    if (!value)
        return std::nullopt;
    return value->rounded(rateFractionDigits, Decimal::RoundingMode::Plain);
}

const Decimal& CurrencyList::largestRate() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Decimal largest = *Decimal::fromString(std::string_view("1e20"));
    return largest;
}
