#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct URegularExpression;

// A compiled regular expression over ICU's C interface. Patterns use ICU syntax; matching is
// case-sensitive unless asked otherwise. A pattern that does not compile gives no object.
class IcuRegex {
public:
    struct Match {
        qsizetype start = 0;
        qsizetype end = 0;
        QList<QString> groups; // group 0 is the whole match; an unmatched group is a null QString
        QString group(int index) const { return index < groups.size() ? groups[index] : QString(); }
    };

    static std::optional<IcuRegex> compile(const QString& pattern, bool caseInsensitive = false);

    IcuRegex(const IcuRegex& other);
    IcuRegex& operator=(const IcuRegex& other);
    IcuRegex(IcuRegex&&) noexcept;
    IcuRegex& operator=(IcuRegex&&) noexcept;
    ~IcuRegex();

    std::optional<Match> firstMatch(const QString& text, qsizetype from = 0) const;
    QList<Match> allMatches(const QString& text) const;
    bool matchesWhole(const QString& text) const;
    bool contains(const QString& text) const { return firstMatch(text).has_value(); }
    // Every match replaced; "$1" in the replacement stands for group 1.
    QString replaceAll(const QString& text, const QString& replacement) const;

private:
    explicit IcuRegex(URegularExpression* regex);
    URegularExpression* regex_ = nullptr;
};
