#pragma once

#include <QString>

// What a server or another program says in its own words, made fit to show a person: markup and the
// characters no label should draw are gone, white space is single spaces, and only the first sentence
// stays, cut at a word when it is still longer than `maxLength` characters. Never rendered as rich text.
class PlainSentence {
public:
    static constexpr qsizetype defaultMaxLength = 160;
    static QString from(const QString& text, qsizetype maxLength = defaultMaxLength);
};
