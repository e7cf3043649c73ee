#include "platform/text/IcuRegex.h"

#include <unicode/uregex.h>

#include <atomic>
#include <utility>

namespace {
const UChar* chars(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

thread_local bool lastTimedOut = false;

// Notes a search's outcome for lastCallTimedOut(); answers whether it succeeded.
bool succeeded(UErrorCode status) {
    if (status == U_REGEX_TIME_OUT)
        lastTimedOut = true;
    return U_SUCCESS(status);
}

void limitTime(URegularExpression* regex) {
    UErrorCode status = U_ZERO_ERROR;
    uregex_setTimeLimit(regex, IcuRegex::kTimeLimitSteps, &status);
}
} // namespace

// The pattern as compiled, never given a text itself, and the one matcher kept for reuse.
struct IcuRegex::Compiled {
    explicit Compiled(URegularExpression* compiledPattern) : pattern(compiledPattern) {}
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() {
        if (URegularExpression* kept = spare.exchange(nullptr))
            uregex_close(kept);
        uregex_close(pattern);
    }

    URegularExpression* pattern;
    std::atomic<URegularExpression*> spare{nullptr};
};

// A matcher for the length of one call: the spare one when it is free, otherwise a fresh clone. Given
// back, it becomes the spare again, or is closed when another call has put one back meanwhile.
class IcuRegex::Matcher {
public:
    explicit Matcher(Compiled* compiled) : compiled_(compiled) {
        if (compiled_ == nullptr)
            return;
        regex_ = compiled_->spare.exchange(nullptr, std::memory_order_acquire);
        if (regex_ == nullptr) {
            UErrorCode status = U_ZERO_ERROR;
            regex_ = uregex_clone(compiled_->pattern, &status);
            if (U_FAILURE(status)) {
                if (regex_)
                    uregex_close(regex_);
                regex_ = nullptr;
            } else {
                limitTime(regex_);
            }
        }
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
    ~Matcher() {
        if (regex_ == nullptr)
            return;
        URegularExpression* none = nullptr;
        if (!compiled_->spare.compare_exchange_strong(none, regex_, std::memory_order_release))
            uregex_close(regex_);
    }

    // The matcher set to `text` (kept by pointer: the text must outlive the matcher's use), or null.
    URegularExpression* on(const QString& text) {
        lastTimedOut = false;
        if (regex_ == nullptr)
            return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(regex_, chars(text), int32_t(text.size()), &status);
        return U_SUCCESS(status) ? regex_ : nullptr;
    }

private:
    Compiled* compiled_;
    URegularExpression* regex_ = nullptr;
};

namespace {
// The match found last by `regex` over `text`, or nothing when ICU reports an error.
std::optional<IcuRegex::Match> currentMatch(URegularExpression* regex, const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    IcuRegex::Match match;
    match.start = uregex_start(regex, 0, &status);
    match.end = uregex_end(regex, 0, &status);
    const int32_t groups = uregex_groupCount(regex, &status);
    for (int32_t g = 0; g <= groups && U_SUCCESS(status); ++g) {
        const int32_t start = uregex_start(regex, g, &status);
        const int32_t end = uregex_end(regex, g, &status);
        match.groups.append(start < 0 ? QString() : text.mid(start, end - start));
    }
    if (U_FAILURE(status))
        return std::nullopt;
    return match;
}

bool findFrom(URegularExpression* regex, qsizetype from) {
    UErrorCode status = U_ZERO_ERROR;
    const bool found = uregex_find(regex, int32_t(from), &status);
    return succeeded(status) && found;
}
} // namespace

IcuRegex::IcuRegex(std::shared_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}

std::optional<IcuRegex> IcuRegex::compile(const QString& pattern, bool caseInsensitive) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* regex =
        uregex_open(chars(pattern), int32_t(pattern.size()), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0,
                    &parseError, &status);
    if (U_FAILURE(status)) {
        if (regex)
            uregex_close(regex);
        return std::nullopt;
    }
    limitTime(regex);
    return IcuRegex(std::make_shared<Compiled>(regex));
}

bool IcuRegex::lastCallTimedOut() {
    return lastTimedOut;
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(const QString& text, qsizetype from) const {
    Matcher matcher(compiled_.get());
    URegularExpression* regex = matcher.on(text);
    if (regex == nullptr || !findFrom(regex, from))
        return std::nullopt;
    return currentMatch(regex, text);
}

QList<IcuRegex::Match> IcuRegex::allMatches(const QString& text) const {
    QList<Match> matches;
    Matcher matcher(compiled_.get());
    URegularExpression* regex = matcher.on(text);
    if (regex == nullptr)
        return matches;
    // Each search starts afresh where the last match ended (one further after an empty match), so
    // anchors and look-behind see the whole text.
    qsizetype from = 0;
    while (from <= text.size() && findFrom(regex, from)) {
        std::optional<Match> match = currentMatch(regex, text);
        if (!match)
            break;
        from = match->end > match->start ? match->end : match->end + 1;
        matches.append(std::move(*match));
    }
    return matches;
}

bool IcuRegex::matchesWhole(const QString& text) const {
    Matcher matcher(compiled_.get());
    URegularExpression* regex = matcher.on(text);
    if (regex == nullptr)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool whole = uregex_matches(regex, 0, &status);
    return succeeded(status) && whole;
}

bool IcuRegex::contains(const QString& text) const {
    Matcher matcher(compiled_.get());
    URegularExpression* regex = matcher.on(text);
    return regex != nullptr && findFrom(regex, 0);
}

QString IcuRegex::replaceAll(const QString& text, const QString& replacement) const {
    Matcher matcher(compiled_.get());
    URegularExpression* regex = matcher.on(text);
    if (regex == nullptr)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    // First ask for the length, then fill.
    const int32_t needed =
        uregex_replaceAll(regex, chars(replacement), int32_t(replacement.size()), nullptr, 0, &status);
    QString result;
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        status = U_ZERO_ERROR;
        result.resize(needed);
        uregex_reset(regex, 0, &status);
        uregex_replaceAll(regex, chars(replacement), int32_t(replacement.size()),
                          reinterpret_cast<UChar*>(result.data()), needed, &status);
    }
    return succeeded(status) || status == U_STRING_NOT_TERMINATED_WARNING ? result : text;
}
