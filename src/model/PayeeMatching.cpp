#include "model/PayeeMatching.h"

#include "platform/foundation/Assert.h"

#include <algorithm>

bool PayeeMatching::containsIgnoringCase(const QString& title, const QString& typed) {
    return title.toCaseFolded().contains(typed.toCaseFolded());
}

IcuRegex PayeeMatching::sameTitleMatcher(const QString& payee) {
    // Escaping every ASCII character that is neither a letter nor a digit makes it literal in ICU syntax;
    // a backslash before a letter or digit would start an escape of its own, so those stay bare.
    QString pattern = QStringLiteral("^");
    pattern.reserve(payee.size() * 2 + 5);
    for (const QChar c : payee) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber())
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QStringLiteral("\\s*$");
    std::optional<IcuRegex> matcher = IcuRegex::compile(pattern, true);
    DL_ASSERT(matcher.has_value(), "an escaped payee always compiles");
    return std::move(*matcher);
}

QStringList PayeeMatching::distinctByLength(const QStringList& titles) {
    QStringList distinct = titles;
    std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) {
        if (a.size() != b.size())
            return a.size() < b.size();
        return a < b;
    });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    return distinct;
}
