/*
 * Runs the readers' regular expression searches and passes each result through one time limit
 * check before the caller gets it. The pattern is compiled once, in the constructor, and reused by
 * every search.
 */
#include "import/ReaderPattern.h"

#include "import/ImportException.h"
#include "platform/foundation/Assert.h"

namespace {
IcuRegex compiled(const QString& pattern) {
    std::optional<IcuRegex> regex = IcuRegex::compile(pattern);
    // An empty optional must not be dereferenced below, so a pattern that fails to compile stops
    // here.
    DL_ASSERT(regex.has_value(), "a reader's pattern does not compile");
    return std::move(*regex);
}

template <typename Result> Result checked(Result result) {
    // The search has already run as this function's argument, so the flag is asked for right after
    // it, with no other search in between.
    if (IcuRegex::lastCallTimedOut())
        throw DLParseException(QStringLiteral("The file could not be read: searching it took too long."));
    return result;
}
} // namespace

ReaderPattern::ReaderPattern(const QString& pattern) : regex_(compiled(pattern)) {}

std::optional<IcuRegex::Match> ReaderPattern::firstMatch(const QString& text, qsizetype from) const {
    return checked(regex_.firstMatch(text, from));
}

QList<IcuRegex::Match> ReaderPattern::allMatches(const QString& text) const {
    return checked(regex_.allMatches(text));
}

bool ReaderPattern::contains(const QString& text) const {
    return checked(regex_.contains(text));
}

QString ReaderPattern::replaceAll(const QString& text, const QString& replacement) const {
    return checked(regex_.replaceAll(text, replacement));
}
