/*
 * Joins texts into an English list; the variant overload converts its elements first.
 */
#include "model/helpers/ArrayExtensions.h"

QString naturalLanguageList_dl(const QStringList& texts) {
    switch (texts.size()) {
    case 0:
        return QStringLiteral("");
    case 1:
        return texts.first();
    default:
        // One arg call fills both places, so a "%2" inside a text stays literal.
        return QStringLiteral("%1 and %2")
            .arg(texts.mid(0, texts.size() - 1).join(QStringLiteral(", ")), texts.last());
    }
}

QString naturalLanguageList_dl(const QVariantList& elements) {
    QStringList texts;
    texts.reserve(elements.size());
    for (const QVariant& element : elements)
        texts.append(element.toString());
    return naturalLanguageList_dl(texts);
}
