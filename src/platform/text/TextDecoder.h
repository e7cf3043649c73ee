#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

// Turns the bytes of a file into text through ICU's converters.
// Detection knows UTF-8, UTF-16 in either byte order (with or without a byte-order mark), Windows-1252 and
// ISO Latin-1; bytes that fit none of them are "not detected" and the caller picks its own fallback.
// A byte-order mark never reaches the text.
class TextDecoder {
public:
    static inline const QString UTF8 = QStringLiteral("UTF-8");
    static inline const QString UTF16LE = QStringLiteral("UTF-16LE");
    static inline const QString UTF16BE = QStringLiteral("UTF-16BE");
    static inline const QString Windows1252 = QStringLiteral("windows-1252");
    static inline const QString Latin1 = QStringLiteral("ISO-8859-1");

    struct Decoded {
        QString text;
        QString encoding;
    };

    // The encoding of the bytes, or nothing when they fit none of the known ones.
    static std::optional<QString> detectEncoding(QByteArrayView bytes);
    // The byte-order mark at the start of the bytes: its length (0 when there is none) and its encoding.
    static qsizetype byteOrderMarkLength(QByteArrayView bytes, QString* encoding = nullptr);
    static bool isValidUtf8(QByteArrayView bytes);

    // ICU's name for an encoding label ("1252", "latin1", "utf8"), or nothing when ICU does not know it.
    static std::optional<QString> canonicalName(const QString& label);
    // The text of the bytes in the encoding; a leading byte-order mark is dropped. Nothing when the
    // encoding is unknown. Bytes that do not belong to the encoding become U+FFFD.
    static std::optional<QString> decode(QByteArrayView bytes, const QString& encoding);
    // For a single-byte encoding in which every byte below 0x80 is ASCII: the character of each byte.
    // Lets a reader scan the raw bytes and decode only the pieces it keeps.
    static std::optional<std::array<char16_t, 256>> singleByteTable(const QString& encoding);

    // The file's text with the detected encoding, or with `fallback` when none is detected.
    // Nothing when the file cannot be read.
    static std::optional<Decoded> readFile(const QString& path, const QString& fallback);

    // CR LF and lone CR become LF.
    static QString normalizeLineEnds(const QString& text);
};
