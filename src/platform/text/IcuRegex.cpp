#include "platform/text/IcuRegex.h"

#include <unicode/uregex.h>

#include <utility>

namespace {
const UChar* chars(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }
} // namespace

IcuRegex::IcuRegex(URegularExpression* regex) : regex_(regex) {}

std::optional<IcuRegex> IcuRegex::compile(const QString& pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* regex = uregex_open(chars(pattern), int32_t(pattern.size()),
                                            caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, &parseError, &status);
    if (U_FAILURE(status)) {
        if (regex)
            uregex_close(regex);
        return std::nullopt;
    }
    return IcuRegex(regex);
}

IcuRegex::IcuRegex(const IcuRegex& other) {
    UErrorCode status = U_ZERO_ERROR;
    regex_ = other.regex_ ? uregex_clone(other.regex_, &status) : nullptr;
}

IcuRegex& IcuRegex::operator=(const IcuRegex& other) {
    if (this != &other) {
        IcuRegex copy(other);
        std::swap(regex_, copy.regex_);
    }
    return *this;
}

IcuRegex::IcuRegex(IcuRegex&& other) noexcept : regex_(std::exchange(other.regex_, nullptr)) {}

IcuRegex& IcuRegex::operator=(IcuRegex&& other) noexcept {
    std::swap(regex_, other.regex_);
    return *this;
}

IcuRegex::~IcuRegex() {
    if (regex_)
        uregex_close(regex_);
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString& text, qsizetype from) const {
    // uregex keeps a pointer to the text, so each call works on its own clone of the pattern.
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex = uregex_clone(regex_, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::optional<Match> result;
    uregex_setText(regex, chars(text), int32_t(text.size()), &status);
    if (U_SUCCESS(status) && uregex_find(regex, int32_t(from), &status) && U_SUCCESS(status)) {
        Match match;
        match.start = uregex_start(regex, 0, &status);
        match.end = uregex_end(regex, 0, &status);
        const int32_t groups = uregex_groupCount(regex, &status);
        for (int32_t g = 0; g <= groups && U_SUCCESS(status); ++g) {
            const int32_t start = uregex_start(regex, g, &status);
            const int32_t end = uregex_end(regex, g, &status);
            match.groups.append(start < 0 ? QString() : text.mid(start, end - start));
        }
        if (U_SUCCESS(status))
            result = std::move(match);
    }
    uregex_close(regex);
    return result;
}

QList<IcuRegex::Match> IcuRegex::allMatches(const QString& text) const {
    QList<Match> matches;
    qsizetype from = 0;
    while (from <= text.size()) {
        std::optional<Match> match = firstMatch(text, from);
        if (!match)
            break;
        from = match->end > match->start ? match->end : match->end + 1;
        matches.append(std::move(*match));
    }
    return matches;
}

bool IcuRegex::matchesWhole(const QString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex = uregex_clone(regex_, &status);
    if (U_FAILURE(status))
        return false;
    uregex_setText(regex, chars(text), int32_t(text.size()), &status);
    const bool whole = U_SUCCESS(status) && uregex_matches(regex, 0, &status) && U_SUCCESS(status);
    uregex_close(regex);
    return whole;
}

QString IcuRegex::replaceAll(const QString& text, const QString& replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    URegularExpression* regex = uregex_clone(regex_, &status);
    if (U_FAILURE(status))
        return text;
    uregex_setText(regex, chars(text), int32_t(text.size()), &status);
    // First ask for the length, then fill.
    const int32_t needed = uregex_replaceAll(regex, chars(replacement), int32_t(replacement.size()), nullptr, 0, &status);
    QString result;
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        status = U_ZERO_ERROR;
        result.resize(needed);
        uregex_reset(regex, 0, &status);
        uregex_replaceAll(regex, chars(replacement), int32_t(replacement.size()),
                          reinterpret_cast<UChar*>(result.data()), needed, &status);
    }
    uregex_close(regex);
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING ? result : text;
}
