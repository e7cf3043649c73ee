/*
 * Reduces a foreign text, such as an HTML error page, to one short plain line. Markup goes first,
 * then white space and undrawable characters collapse, and only then is the first sentence sought,
 * since its pattern relies on the single spaces left by drawable.
 */
#include "platform/text/PlainSentence.h"

#include <QRegularExpression>

namespace {

// Enough of the start to hold a sentence after its markup goes; the rest is never looked at.
constexpr qsizetype kLookedAt = 64 * 1024;

QString withoutMarkup(QString text) {
    // The "$" alternatives cover an element or comment left open, for instance by the cut at
    // kLookedAt: everything after it goes.
    static const QRegularExpression hidden(
        QStringLiteral("<(script|style|head|title)\\b[^>]*>.*?(</\\1\\s*>|$)|<!--.*?(-->|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*(>|$)"));
    text.remove(hidden);
    text.replace(tag, QStringLiteral(" "));
    // Entities follow the tags, so an escaped "&lt;b&gt;" survives as text. "&amp;" is last, so
    // "&amp;lt;" becomes "&lt;" and is not decoded twice.
    static const QList<std::pair<QString, QString>> entities = {
        {QStringLiteral("&nbsp;"), QStringLiteral(" ")}, {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},   {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&#39;"), QStringLiteral("'")},  {QStringLiteral("&apos;"), QStringLiteral("'")},
        {QStringLiteral("&amp;"), QStringLiteral("&")}};
    for (const auto& [entity, character] : entities)
        text.replace(entity, character, Qt::CaseInsensitive);
    return text;
}

QString drawable(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    bool space = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        const bool pair =
            c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate();
        if (!pair && (c.isSpace() || c.category() == QChar::Other_Control ||
                      c.category() == QChar::Other_Format || c.isSurrogate())) {
            // Only remembered here and written before the next kept character, so no space leads
            // or trails.
            space = true;
            continue;
        }
        if (space && !kept.isEmpty())
            kept += u' ';
        space = false;
        kept += c;
        if (pair)
            kept += text.at(++index);
    }
    return kept;
}

} // namespace

QString PlainSentence::from(const QString& text, qsizetype maxLength) {
    QString plain = drawable(withoutMarkup(text.left(kLookedAt)));
    // Needs white space behind the mark, so "3.5" does not end a sentence.
    static const QRegularExpression sentenceEnd(QStringLiteral("[.!?](?=\\s)"));
    const QRegularExpressionMatch end = sentenceEnd.match(plain);
    if (end.hasMatch())
        plain.truncate(end.capturedEnd());
    if (plain.size() <= maxLength)
        return plain;
    // With maxLength 10, "The server is down" has its last usable space at 3, below half, so the
    // cut falls at 9 and gives "The serve…", ten characters.
    qsizetype cut = plain.lastIndexOf(u' ', maxLength - 1);
    if (cut < maxLength / 2)
        cut = std::max<qsizetype>(maxLength - 1, 0);
    // A cut between the halves of a surrogate pair would leave a broken character, so the whole
    // pair goes.
    if (cut > 0 && plain.at(cut - 1).isHighSurrogate())
        --cut;
    return plain.left(cut).trimmed() + QStringLiteral("…");
}
