#pragma once

#include "platform/text/IcuRegex.h"

#include <QList>
#include <QString>

#include <optional>

// A regular expression the readers search file text with. It answers as IcuRegex does, except that a
// search that gives up at the time limit raises DLParseException rather than answering as if it had found
// nothing: a reader refuses the file instead of misreading it.
class ReaderPattern {
public:
    // The pattern must compile; it is one of the readers' own.
    explicit ReaderPattern(const QString& pattern);

    std::optional<IcuRegex::Match> firstMatch(const QString& text, qsizetype from = 0) const;
    QList<IcuRegex::Match> allMatches(const QString& text) const;
    bool contains(const QString& text) const;
    QString replaceAll(const QString& text, const QString& replacement) const;

private:
    IcuRegex regex_;
};
