#include "widgets/TypedDate.h"

#include <algorithm>
#include <array>

namespace {
enum class Field { Day, Month, Year };

// The order of day, month and year in a date format ("dd.MM.yy", "M/d/yyyy", "yyyy-MM-dd").
std::array<Field, 3> orderOf(const QString& format) {
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    const qsizetype year = format.indexOf(QLatin1Char('y'));
    if (day < 0 || month < 0 || year < 0)
        return {Field::Month, Field::Day, Field::Year};
    std::array<std::pair<qsizetype, Field>, 3> fields{
        {{day, Field::Day}, {month, Field::Month}, {year, Field::Year}}};
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return {fields[0].second, fields[1].second, fields[2].second};
}

std::array<Field, 3> orderOf(const QLocale& locale, const QString& displayFormat) {
    // The display form decides when it has all three numbers; a form with a weekday or a month name still
    // has them in order.
    if (displayFormat.contains(QLatin1Char('d')) && displayFormat.contains(QLatin1Char('M')) &&
        displayFormat.contains(QLatin1Char('y')))
        return orderOf(displayFormat);
    return orderOf(locale.dateFormat(QLocale::ShortFormat));
}

bool isSeparator(QChar c, const QLocale& locale) {
    if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('.') || c == QLatin1Char('-'))
        return true;
    // The locale's own separators: whatever stands between the fields of its short form.
    const QString shortForm = locale.dateFormat(QLocale::ShortFormat);
    return !c.isLetterOrNumber() && c != QLatin1Char('\'') && shortForm.contains(c);
}

// The runs of digits of text, as the digits 0 to 9, or nothing when anything but digits and separators is
// in it. Any script's digits count (Arabic-Indic, and those outside the Basic Multilingual Plane that Chakma
// and Adlam write), so that the text a field shows in the region's own digits reads back.
std::optional<QStringList> numbersIn(const QString& text, const QLocale& locale) {
    QStringList numbers;
    QString current;
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c)) {
            current.append(QChar(u'0' + QChar::digitValue(c)));
        } else if (QChar::requiresSurrogates(c) || !isSeparator(QChar(c), locale)) {
            return std::nullopt;
        } else if (!current.isEmpty()) {
            numbers.append(std::exchange(current, QString()));
        }
    }
    if (!current.isEmpty())
        numbers.append(current);
    return numbers;
}

// Digits in a row: six (two for each field) or eight (four for the year).
QStringList splitRun(const QString& run, const std::array<Field, 3>& order) {
    const int yearLength = run.size() == 8 ? 4 : 2;
    QStringList parts;
    int at = 0;
    for (const Field field : order) {
        const int length = field == Field::Year ? yearLength : 2;
        parts.append(run.mid(at, length));
        at += length;
    }
    return parts;
}

std::optional<int> yearFrom(const QString& digits, int referenceYear) {
    if (digits.size() == 4)
        return digits.toInt();
    if (digits.size() > 2)
        return std::nullopt;
    // The one year ending in these digits from 80 years back to 19 years ahead.
    const int lowest = referenceYear - 80;
    const int twoDigits = digits.toInt();
    int year = lowest - lowest % 100 + twoDigits;
    if (year < lowest)
        year += 100;
    return year;
}
} // namespace

std::optional<QDate> TypedDate::read(const QString& text, const QLocale& locale, const QString& displayFormat,
                                     int referenceYear) {
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const std::array<Field, 3> localOrder = orderOf(locale, displayFormat);
    std::optional<QStringList> numbers = numbersIn(typed, locale);
    if (!numbers) {
        // Not numbers alone: the field's own form, month names and all.
        const QDate shown = locale.toDate(typed, displayFormat);
        return shown.isValid() ? std::optional<QDate>(shown) : std::nullopt;
    }
    if (numbers->size() == 1 && (numbers->first().size() == 6 || numbers->first().size() == 8))
        numbers = splitRun(numbers->first(), localOrder);
    std::array<Field, 3> order = localOrder;
    if (numbers->size() == 2) {
        // Day and month alone, in the region's order: that day of the reference year.
        std::stable_partition(order.begin(), order.end(), [](Field field) { return field != Field::Year; });
        numbers->append(QString::number(referenceYear));
    } else if (numbers->size() != 3) {
        return std::nullopt;
    } else if (numbers->first().size() == 4) {
        // A four-digit year first is the international form, whatever the locale's order.
        order = {Field::Year, Field::Month, Field::Day};
    }
    int day = 0;
    int month = 0;
    std::optional<int> year;
    for (int i = 0; i < 3; ++i) {
        const QString& digits = numbers->at(i);
        switch (order[size_t(i)]) {
        case Field::Day:
            if (digits.size() > 2)
                return std::nullopt;
            day = digits.toInt();
            break;
        case Field::Month:
            if (digits.size() > 2)
                return std::nullopt;
            month = digits.toInt();
            break;
        case Field::Year:
            year = yearFrom(digits, referenceYear);
            break;
        }
    }
    if (!year)
        return std::nullopt;
    const QDate date(*year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
