#pragma once

#include "platform/foundation/Error.h"

#include <QString>

// Text helpers. An absent text is a null QString (QString()); it is neither blank nor present, which
// callers rely on (an absent title counts as missing), while the empty text "" is blank.

// The location a search answers when it finds nothing.
inline constexpr qsizetype DLNotFound = -1;

enum StringSearchOption {
    DLCaseInsensitiveSearch = 1,
};

// Empty once white space and line ends are trimmed from both ends. NO for an absent text.
bool isBlank_dl(const QString& text);
// The negation of isBlank_dl, except that an absent text is not present either.
bool isPresent_dl(const QString& text);
QString trim_dl(const QString& text);

// The first occurrence of `find` from `index` on, or DLNotFound. `index` must not exceed the length.
qsizetype indexOfString_dl(const QString& text, const QString& find, int options, qsizetype index);
// The first case-insensitive match of the ICU pattern from `index` on, or DLNotFound (also for a pattern
// that does not compile). `index` must not exceed the length.
qsizetype indexOfRegex_dl(const QString& text, const QString& pattern, qsizetype index);
// Whether the ICU pattern matches anywhere in the text. The pattern is the program's own: one that does
// not compile is an assertion failure.
bool isMatchedByRegex_dl(const QString& text, const QString& pattern);

// The whole text of a file: in the encoding its byte-order mark names, else as UTF-8 when it is valid
// UTF-8, else as ISO Latin-1. A null QString and the error when the file cannot be read.
QString stringWithContentsOfFile_dl(const QString& path, Error* error = nullptr);
