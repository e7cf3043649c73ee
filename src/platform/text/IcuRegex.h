#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct URegularExpression;

// A compiled regular expression over ICU's C interface. Patterns use ICU syntax; matching is
// case-sensitive unless asked otherwise. A pattern that does not compile gives no object.
//
// One object may be used from several threads at once, and copies share the compiled pattern: ICU's
// matcher holds the text it works on, so each call borrows the pattern's spare matcher, or clones a
// matcher of its own while another call holds the spare. Held once (a static or a member) and used
// call after call, a pattern is compiled once and cloned about once per thread that uses it.
//
// Every search has a time limit (kTimeLimitSteps steps of ICU's match engine, on the order of a second),
// so that no pattern meeting an unlucky text, such as nested repetition over many blank lines, can hang
// its caller. A search that gives up answers as one that found nothing (replaceAll: the text unchanged);
// lastCallTimedOut() tells the two apart.
class IcuRegex {
public:
    struct Match {
        qsizetype start = 0;
        qsizetype end = 0;
        QList<QString> groups; // group 0 is the whole match; an unmatched group is a null QString
        QString group(int index) const { return index < groups.size() ? groups[index] : QString(); }
    };

    static std::optional<IcuRegex> compile(const QString& pattern, bool caseInsensitive = false);

    std::optional<Match> firstMatch(const QString& text, qsizetype from = 0) const;
    QList<Match> allMatches(const QString& text) const;
    bool matchesWhole(const QString& text) const;
    bool contains(const QString& text) const;
    // Every match replaced; "$1" in the replacement stands for group 1.
    QString replaceAll(const QString& text, const QString& replacement) const;

    // Whether the last search of the calling thread, by any pattern, gave up at the time limit.
    static bool lastCallTimedOut();

    static constexpr int32_t kTimeLimitSteps = 1000;

private:
    struct Compiled;
    class Matcher;

    explicit IcuRegex(std::shared_ptr<Compiled> compiled);
    std::shared_ptr<Compiled> compiled_;
};
