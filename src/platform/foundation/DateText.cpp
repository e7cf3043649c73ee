#include "platform/foundation/DateText.h"

#include "platform/foundation/Date.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <unicode/udatpg.h>

namespace {

QString fromIcu(const UChar* text, int32_t length) {
    return QString(reinterpret_cast<const QChar*>(text), length);
}

// ICU keywords ("@cf=account") mean nothing to Qt's locale and would make it fall back to C.
QLocale qtLocale(const QString& identifier) {
    return QLocale(identifier.section(QLatin1Char('@'), 0, 0));
}

// The region's best pattern for the fields of an ICU skeleton ("MMMd"), or the skeleton itself when ICU
// has no generator for the locale.
QString generatedPattern(const QString& localeIdentifier, const QString& skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = localeIdentifier.toUtf8();
    UDateTimePatternGenerator* generator = udatpg_open(locale.constData(), &status);
    if (U_FAILURE(status) || !generator)
        return skeleton;
    UChar pattern[128] = {};
    const int32_t length =
        udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton.utf16()),
                              int32_t(skeleton.size()), pattern, int32_t(std::size(pattern)), &status);
    udatpg_close(generator);
    return U_SUCCESS(status) && length > 0 ? fromIcu(pattern, length) : skeleton;
}

// Opening a pattern generator loads much of the locale's data; lists ask for a pattern per row, so each
// locale's pattern is generated once.
QString bestPattern(const QString& localeIdentifier, const QString& skeleton) {
    static QMutex mutex;
    static QHash<QString, QString> patterns;
    const QString key = localeIdentifier + QLatin1Char('|') + skeleton;
    QMutexLocker lock(&mutex);
    auto found = patterns.constFind(key);
    if (found == patterns.constEnd())
        found = patterns.insert(key, generatedPattern(localeIdentifier, skeleton));
    return *found;
}

// Two-digit years read as the wrong century on any list that spans decades; every short form here writes
// the year whole, as the region writes its full dates.
QString withFullYear(QString pattern) {
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return pattern;
}

} // namespace

DateText::DateText(Form form, const QString& localeIdentifier) : formatter_(localeIdentifier) {
    switch (form) {
    case Form::Short: {
        // ICU reads the Qt pattern's letters (d, dd, M, MM, yyyy and quoted text) the same way, so the
        // text matches what a date field of the same locale shows.
        formatter_.setDateFormat(shortFieldFormat(localeIdentifier));
        break;
    }
    case Form::Medium:
        formatter_.setDateStyle(DLDateFormatter::Style::Medium);
        break;
    case Form::DayAndMonth:
        formatter_.setDateFormat(bestPattern(localeIdentifier, QStringLiteral("MMMd")));
        break;
    }
}

QString DateText::text(const Date& day) const {
    return formatter_.stringFromDate(day);
}

QString DateText::shortDate(const Date& day) {
    return DateText(Form::Short).text(day);
}

QString DateText::mediumDate(const Date& day) {
    return DateText(Form::Medium).text(day);
}

QString DateText::dayAndMonth(const Date& day) {
    return DateText(Form::DayAndMonth).text(day);
}

QString DateText::shortFieldFormat(const QString& localeIdentifier) {
    return withFullYear(qtLocale(localeIdentifier).dateFormat(QLocale::ShortFormat));
}
