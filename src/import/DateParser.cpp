/*
 * Turns date texts into three numbers, judges which of three orders they stand in, and builds
 * calendar days from them. Each text is first split into numbers with their written widths, and
 * one strict day builder then tries an order on them. The guess runs that builder over the whole
 * list for each order and falls back on counting distinct values only when several orders fit.
 * Preselection and the choice of sample texts rest on the same steps. No state is kept between
 * calls, but a two-digit year is placed by the current date.
 */
#include "import/DateParser.h"

#include "import/ImportException.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateText.h"

#include <QDate>

namespace {

// A run of digits (of any script) as a number; runs too long for a date saturate far out of range.
int numberOf(QStringView digits) {
    int64_t value = 0;
    for (QChar c : digits) {
        value = value * 10 + std::max(0, c.digitValue());
        // Tested after each digit, so the next step is at most 1000000000 * 10 + 9, far within 64
        // bits, and the result fits an int.
        if (value > 1000000000)
            return 1000000000;
    }
    return int(value);
}

// Places a year below 100 in the window from 80 years before the current year to 19 after it. With
// 2024 as the current year, 43 gives 2043, while 44 gives 2044, which reaches 2024 + 20 and
// becomes 1944. Late in a century the other branch applies: in 2090, 5 gives 2005, below 2010, and
// becomes 2105.
int fullYear(int year) {
    if (year >= 100)
        return year;
    const int current = Clock::now().date().year();
    int candidate = (current / 100) * 100 + year;
    if (candidate >= current + 20)
        candidate -= 100;
    else if (candidate < current - 80)
        candidate += 100;
    return candidate;
}

} // namespace

QString dateOrderText(DateOrder order) {
    switch (order) {
    case DateOrder::DMY:
        return QStringLiteral("DMY");
    case DateOrder::MDY:
        return QStringLiteral("MDY");
    case DateOrder::YMD:
        return QStringLiteral("YMD");
    }
    return {};
}

// Matches exactly, case included, and must accept what dateOrderText writes, or a stored order
// would read back as none.
std::optional<DateOrder> dateOrderFromText(const QString& text) {
    if (text == QLatin1String("DMY"))
        return DateOrder::DMY;
    if (text == QLatin1String("MDY"))
        return DateOrder::MDY;
    if (text == QLatin1String("YMD"))
        return DateOrder::YMD;
    return std::nullopt;
}

std::optional<DateParser::Written> DateParser::components(const QString& text) {
    // The first three runs of digits ("(\d+)\D+(\d+)\D+(\d+)"), else the first run of at least eight
    // digits read as four, two and two ("(\d{4})(\d{2})(\d{2})"), found in one pass.
    std::array<QStringView, 3> runs;
    int found = 0;
    std::optional<QStringView> compact;
    // Stops at the third run, so a time after the date is ignored: "03/04/2024 10:15" gives 3, 4
    // and 2024.
    for (qsizetype i = 0; i < text.size() && found < 3;) {
        if (!text[i].isDigit()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text[i].isDigit())
            ++i;
        runs[size_t(found++)] = QStringView(text).sliced(start, i - start);
        // Only the first run of eight or more digits counts, and only its first eight digits:
        // "20240315120000" reads as 2024, 3 and 15. It is used only if fewer than three runs turn
        // up.
        if (!compact && i - start >= 8)
            compact = QStringView(text).sliced(start, 8);
    }
    // The width is kept beside the number because the number alone loses leading zeros: "0001" and
    // "1" are both 1, yet only the second is a short year. The cap keeps a huge run within int.
    auto width = [](QStringView run) { return int(std::min<qsizetype>(run.size(), 100)); };
    if (found == 3)
        return Written{{numberOf(runs[0]), numberOf(runs[1]), numberOf(runs[2])},
                       {width(runs[0]), width(runs[1]), width(runs[2])}};
    if (compact)
        return Written{{numberOf(compact->sliced(0, 4)), numberOf(compact->sliced(4, 2)),
                        numberOf(compact->sliced(6, 2))},
                       {4, 2, 2}};
    return std::nullopt;
}

DateParser::Written DateParser::written(const QString& text) {
    std::optional<Written> found = components(text);
    if (!found)
        throw DLParseException(QStringLiteral("Expected three date components."));
    return *found;
}

std::array<int, 3> DateParser::dateComponentsFromString(const QString& text) {
    return written(text).numbers;
}

// True means only that the text splits into three numbers, so parseDate will not raise on it;
// "99/99/99" passes, though no order makes it a day.
bool DateParser::looksLikeDateString(const QString& text) {
    return components(text).has_value();
}

int DateParser::maxFieldFirst(const QSet<int>& first, const QSet<int>& middle, const QSet<int>& last) {
    const qsizetype f = first.size();
    const qsizetype m = middle.size();
    const qsizetype l = last.size();
    if (f > m && f > l)
        return 0;
    if (m > f && m > l)
        return 1;
    if (l > f && l > m)
        return 2;
    return -1;
}

void DateParser::check(int number) {
    if (number < 1 || number > 99)
        throw InvalidFieldValueException();
}

std::optional<Date> DateParser::dayFromComponents(const Written& w, DateOrder order) {
    const std::array<int, 3>& c = w.numbers;
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 0;
    switch (order) {
    case DateOrder::MDY:
        month = c[0], day = c[1], year = c[2], yearDigits = w.digits[2];
        break;
    case DateOrder::DMY:
        day = c[0], month = c[1], year = c[2], yearDigits = w.digits[2];
        break;
    case DateOrder::YMD:
        year = c[0], month = c[1], day = c[2], yearDigits = w.digits[0];
        break;
    }
    // Rejects saturated numbers too, before any of them reaches QDate.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year > 9999)
        return std::nullopt;
    // "0001" or "123" is written out in full: it is no two-digit year to place in a century, and no
    // year a bank or finance file means.
    if (yearDigits > 2 && year < 1000)
        return std::nullopt;
    const QDate calendarDay(fullYear(year), month, day);
    // The ranges above let 31 February through; QDate knows the length of each month and leap
    // years.
    if (!calendarDay.isValid())
        return std::nullopt;
    return Date::fromQDate(calendarDay);
}

std::optional<Date> DateParser::parseDate(const QString& dateString, DateOrder order) {
    return dayFromComponents(written(dateString), order);
}

// Drops the ambiguous flag, so a caller cannot tell a certain order from a mere suggestion here.
std::optional<DateOrder> DateParser::guessDateOrder(const QStringList& dateStrings) {
    return guessDateOrderWithConfidence(dateStrings).order;
}

// The order the values point to when several orders read every date: a four-digit year first, a day
// above 12, or else more distinct days than months.
std::optional<DateOrder> DateParser::countedGuess(const QList<Written>& written) {
    QList<std::array<int, 3>> all;
    all.reserve(written.size());
    for (const Written& w : written)
        all.append(w.numbers);
    // The list must not be empty. The first date alone decides where a four-digit year stands.
    const std::array<int, 3>& first = all.first();
    if (first[0] > 999)
        return DateOrder::YMD;
    if (first[1] > 999)
        return std::nullopt;
    if (first[2] > 999) {
        for (const auto& c : all) {
            if (c[0] > 12)
                return DateOrder::DMY;
            if (c[1] > 12)
                return DateOrder::MDY;
        }
        // Statements tend to cover many days but few months, so the position with more distinct
        // values is taken as the day: 01/02/2023, 02/02/2023, 03/02/2023 has three firsts against
        // one middle, hence DMY. A tie gives no order.
        QSet<int> firsts;
        QSet<int> middles;
        for (const auto& c : all) {
            firsts.insert(c[0]);
            middles.insert(c[1]);
        }
        if (firsts.size() > middles.size())
            return DateOrder::DMY;
        if (firsts.size() < middles.size())
            return DateOrder::MDY;
        return std::nullopt;
    }
    // Two-digit years.
    try {
        // A year written "00" fails this check, so a list holding 01/02/00 gets no counted order,
        // although the date itself can be read as a day in 2000.
        for (const auto& c : all)
            for (int number : c)
                check(number);
    } catch (const InvalidFieldValueException&) {
        return std::nullopt;
    }
    for (const auto& c : all)
        if (c[1] > 12)
            return DateOrder::MDY;
    QSet<int> firsts;
    QSet<int> middles;
    QSet<int> lasts;
    for (const auto& c : all) {
        addNumber(c[0], firsts);
        addNumber(c[1], middles);
        addNumber(c[2], lasts);
    }
    // The position with strictly the most distinct values is again taken as the day, and each
    // order follows from where its day stands: first DMY, middle MDY, last YMD.
    switch (maxFieldFirst(firsts, middles, lasts)) {
    case 0:
        return DateOrder::DMY;
    case 1:
        return DateOrder::MDY;
    case 2:
        return DateOrder::YMD;
    default:
        return std::nullopt;
    }
}

DateOrderGuess DateParser::guessDateOrderWithConfidence(const QStringList& dateStrings) {
    if (dateStrings.isEmpty())
        return {};
    QList<Written> all;
    all.reserve(dateStrings.size());
    // Raises for the first text without three numbers, so one such text ends the guess for the
    // whole list.
    for (const QString& text : dateStrings)
        all.append(written(text));

    // The orders under which every date of the file is a real day.
    QList<DateOrder> reading;
    for (DateOrder order : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD}) {
        bool readsAll = true;
        for (const Written& w : all) {
            // One date can settle the order: 31/12/2023 is a day only as DMY, which leaves a
            // single, certain order.
            if (!dayFromComponents(w, order)) {
                readsAll = false;
                break;
            }
        }
        if (readsAll)
            reading.append(order);
    }
    // No order fits: the result has neither an order nor the ambiguous flag, so
    // preselectedDateOrder offers nothing.
    if (reading.isEmpty())
        return {};
    if (reading.size() == 1)
        return {reading.first(), false};
    const std::optional<DateOrder> counted = countedGuess(all);
    // Counting may point to an order that does not read every date. For 01/02/32 and 01/02/33 the
    // last position varies most, which suggests YMD, but 32 is no day, so no order is suggested.
    if (counted && reading.contains(*counted))
        return {counted, true};
    return {std::nullopt, true};
}

std::optional<DateOrderPreselection> DateParser::preselectedDateOrder(const QStringList& dateStrings,
                                                                      std::optional<DateOrder> written,
                                                                      std::optional<DateOrder> remembered,
                                                                      std::optional<DateOrder> region) {
    const DateOrderGuess guess = guessDateOrderWithConfidence(dateStrings);
    if (!guess.ambiguous)
        return std::nullopt;
    // Cannot raise here: the guess above has already split every one of these texts.
    auto readsEvery = [&](DateOrder order) {
        for (const QString& text : dateStrings)
            if (!parseDate(text, order))
                return false;
        return true;
    };
    const std::array<std::pair<std::optional<DateOrder>, DateOrderGround>, 3> grounds{{
        {written, DateOrderGround::WrittenByThisProgram},
        {remembered, DateOrderGround::Remembered},
        {region, DateOrderGround::Region},
    }};
    // The array's order is the precedence, and a ground that misses even one text gives way to the
    // next. For 01/02/2023 a remembered YMD would need day 2023, so the region's order is tried.
    for (const auto& [order, ground] : grounds)
        if (order && readsEvery(*order))
            return DateOrderPreselection{*order, ground};
    if (guess.order)
        return DateOrderPreselection{*guess.order, DateOrderGround::Counted};
    return std::nullopt;
}

DateOrder DateParser::regionDateOrder(const QString& localeIdentifier) {
    const QString pattern = DateText::shortFieldFormat(localeIdentifier);
    const qsizetype day = pattern.indexOf(QLatin1Char('d'));
    const qsizetype month = pattern.indexOf(QLatin1Char('M'));
    const qsizetype year = pattern.indexOf(QLatin1Char('y'));
    // indexOf gives -1 for a missing letter, hence the tests against 0. "dd.MM.yy" has day 0,
    // month 3 and year 6, so it falls through to DMY.
    if (year >= 0 && (day < 0 || year < day) && (month < 0 || year < month))
        return DateOrder::YMD;
    if (day >= 0 && month >= 0 && day < month)
        return DateOrder::DMY;
    return DateOrder::MDY;
}

QStringList DateParser::telltaleDateStrings(const QStringList& dateStrings, int count) {
    QStringList found;
    for (const QString& text : dateStrings) {
        if (found.size() >= count)
            break;
        if (found.contains(text))
            continue;
        // Uses components, not written, so a text without three numbers is passed over instead of
        // raising.
        const std::optional<Written> w = components(text);
        if (!w)
            continue;
        QSet<qint64> days;
        for (DateOrder order : {DateOrder::DMY, DateOrder::MDY, DateOrder::YMD})
            if (const std::optional<Date> day = dayFromComponents(*w, order))
                days.insert(day->toQDate().toJulianDay());
        // 01/02/2023 is 1 February or 2 January, two days, and is kept; 05/05/2023 is the same day
        // either way and shows nothing.
        if (days.size() > 1)
            found.append(text);
    }
    if (found.isEmpty() && !dateStrings.isEmpty())
        found.append(dateStrings.first());
    return found;
}
