/*
 * Decides by a text's first character alone whether it needs the apostrophe, so "-5" becomes "'-5"
 * and "5-3" stays unchanged.
 */
#include "import/SpreadsheetText.h"

namespace SpreadsheetText {

bool looksLikeFormula(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
           first == u'\r';
}

QString defused(const QString& text) {
    return looksLikeFormula(text) ? QStringLiteral("'") + text : text;
}

} // namespace SpreadsheetText
