#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>

// The currencies pane's "Last Updated: %@" line from the stored time of the last rate update: the day in
// the locale's medium date style, or the locale's words for today and yesterday, the days being those of
// the user's time zone. A stored value that is not a valid time gives a null text (the label keeps its
// own text).
class LastUpdatedText {
public:
    static QString text(const QVariant& updatedAt, const QDateTime& now, const QTimeZone& zone,
                        const QString& localeIdentifier);
    // The day alone.
    static QString day(const QDateTime& updatedAt, const QDateTime& now, const QTimeZone& zone,
                       const QString& localeIdentifier);
};
