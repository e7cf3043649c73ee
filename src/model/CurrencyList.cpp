#include "model/CurrencyList.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <plist/plist.h>

#include <memory>

// The resource object of the static library is only linked when something names it.
static void initCurrencyResources() {
    Q_INIT_RESOURCE(currencies);
}

namespace {

// Lists are a few hundred entries; anything far larger is not a currency list.
constexpr qsizetype maximumListBytes = 4 * 1024 * 1024;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<QString> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text, qsizetype(length));
}

// The number's text form: a real as the shortest text that reads back as the same double (the digits
// the list was written with), an integer as its digits.
std::optional<QString> numberText(plist_t node) {
    if (!node)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The format keeps negative integers in two's complement.
        return QString::number(static_cast<int64_t>(value));
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> dateValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DATE)
        return std::nullopt;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // Property-list dates count from the first instant of 2001 in UTC.
    const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch.addSecs(seconds).addMSecs(microseconds / 1000);
}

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
    if (data.size() > maximumListBytes)
        return refuse(reason, QStringLiteral("the data is too large for a currency list"));

    plist_t rawRoot = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &rawRoot);
    PlistPtr root(rawRoot);
    if (!root)
        return refuse(reason, QStringLiteral("the data is not a property list"));
    if (plist_get_node_type(root.get()) != PLIST_DICT)
        return refuse(reason, QStringLiteral("the property list is not a dictionary"));

    plist_t rates = plist_dict_get_item(root.get(), "rates");
    if (!rates || plist_get_node_type(rates) != PLIST_ARRAY)
        return refuse(reason, QStringLiteral("there is no \"rates\" array"));
    std::optional<QDateTime> timestamp = dateValue(plist_dict_get_item(root.get(), "timestamp"));
    if (!timestamp || !timestamp->isValid())
        return refuse(reason, QStringLiteral("there is no \"timestamp\" date"));

    CurrencyList list;
    list.timestamp = *timestamp;
    QSet<QString> codes;
    const uint32_t count = plist_array_get_size(rates);
    list.entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        plist_t entry = plist_array_get_item(rates, i);
        const QString where = QStringLiteral("entry %1").arg(i);
        if (!entry || plist_get_node_type(entry) != PLIST_DICT)
            return refuse(reason, where + QStringLiteral(" is not a dictionary"));
        std::optional<QString> code = stringValue(plist_dict_get_item(entry, "code"));
        if (!code || !isCurrencyCode(*code))
            return refuse(reason, where + QStringLiteral(" has no three-letter code"));
        if (codes.contains(*code))
            return refuse(reason, where + QStringLiteral(" repeats the code ") + *code);
        std::optional<QString> name = stringValue(plist_dict_get_item(entry, "name"));
        if (!name || name->trimmed().isEmpty())
            return refuse(reason, where + QStringLiteral(" (%1) has no name").arg(*code));
        std::optional<QString> rateText = numberText(plist_dict_get_item(entry, "rate"));
        std::optional<Decimal> rate = rateText ? decimalFromStringRate(*rateText) : std::nullopt;
        if (!rate)
            return refuse(reason, where + QStringLiteral(" (%1) has a rate that is not a number").arg(*code));
        if (rate->sign() <= 0 || *rate > largestRate())
            return refuse(reason, where + QStringLiteral(" (%1) has the rate %2, which no currency can have")
                                              .arg(*code, *rateText));
        codes.insert(*code);
        list.entries.append(CurrencyListEntry{*code, *name, *rate});
    }
    return list;
}

QString CurrencyList::bundledListPath() {
    initCurrencyResources();
    return QStringLiteral(":/DefaultCurrencies.plist");
}

QByteArray CurrencyList::bundledListData() {
    QFile file(bundledListPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<Decimal> CurrencyList::decimalFromStringRate(const QString& text) {
    std::optional<Decimal> value = Decimal::fromString(text);
    if (!value)
        return std::nullopt;
    return value->rounded(rateFractionDigits, Decimal::RoundingMode::Plain);
}

const Decimal& CurrencyList::largestRate() {
    static const Decimal largest = *Decimal::fromString(std::string_view("1e20"));
    return largest;
}
