/*
 * Tests and searches text, and reads whole files into it. A null string means absent throughout,
 * so the tests check for null before looking at the content, and the file reader returns null only
 * on failure. The two regex functions differ on a pattern that does not compile: the search finds
 * nothing, the match test asserts. Files are decoded strictly first, so that malformed bytes are
 * noticed and a more lenient encoding can take over.
 */
#include "model/helpers/StringExtensions.h"

#include "platform/foundation/Assert.h"
#include "platform/text/IcuRegex.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

bool isBlank_dl(const QString& text) {
    // Trimming a null string also gives an empty one, so null has to be ruled out separately.
    return !text.isNull() && text.trimmed().isEmpty();
}

bool isPresent_dl(const QString& text) {
    return !text.isNull() && !isBlank_dl(text);
}

QString trim_dl(const QString& text) {
    return text.trimmed();
}

qsizetype indexOfString_dl(const QString& text, const QString& find, int options, qsizetype index) {
    DL_ASSERT(index >= 0 && index <= text.size(), "search start beyond the end of the text");
    // The options are a bit mask; bits other than the case one have no effect.
    const Qt::CaseSensitivity sensitivity =
        (options & DLCaseInsensitiveSearch) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype found = text.indexOf(find, index, sensitivity);
    return found < 0 ? DLNotFound : found;
}

qsizetype indexOfRegex_dl(const QString& text, const QString& pattern, qsizetype index) {
    DL_ASSERT(index >= 0 && index <= text.size(), "search start beyond the end of the text");
    const std::optional<IcuRegex> regex = IcuRegex::compile(pattern, true);
    if (!regex)
        return DLNotFound;
    const std::optional<IcuRegex::Match> match = regex->firstMatch(text, index);
    return match ? match->start : DLNotFound;
}

bool isMatchedByRegex_dl(const QString& text, const QString& pattern) {
    const std::optional<IcuRegex> regex = IcuRegex::compile(pattern);
    DL_ASSERT(regex.has_value(),
              QStringLiteral("error creating regex: %1").arg(pattern).toUtf8().constData());
    return regex->contains(text);
}

namespace {
std::optional<QStringConverter::Encoding> encodingOfByteOrderMark(const QByteArray& bytes) {
    // UTF-32 first: its little-endian mark begins with the UTF-16 one.
    if (bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)))
        return QStringConverter::Utf32LE;
    // The length is passed because the mark starts with zero bytes: as a plain C string it would
    // be empty, and every file starts with an empty prefix.
    if (bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)))
        return QStringConverter::Utf32BE;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return QStringConverter::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a further call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    // decode() returns a lazy object, and storing it in a QString is what runs the conversion.
    // hasError() has an answer only after that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
} // namespace

QString stringWithContentsOfFile_dl(const QString& path, Error* error) {
    QFile file(path);
    const QFileInfo info(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error) {
            // The code is 4 when nothing exists at the path, 257 when it exists but cannot be
            // read, and 256 for the rest, such as a readable directory.
            const int code = !info.exists() ? 4 : (!info.isReadable() ? 257 : 256);
            *error = Error::make(DLFileErrorDomain, code,
                                 QStringLiteral("The file “%1” couldn’t be opened.").arg(info.fileName()),
                                 {{QStringLiteral("NSFilePath"), path}});
        }
        return QString();
    }
    const QByteArray bytes = file.readAll();
    // The platform's detection: a byte-order mark, else UTF-8; what fails it is read as ISO Latin-1,
    // which maps every byte to a character.
    std::optional<QString> text;
    if (const std::optional<QStringConverter::Encoding> marked = encodingOfByteOrderMark(bytes))
        text = decodeStrictly(bytes, *marked);
    else
        text = decodeStrictly(bytes, QStringConverter::Utf8);
    // A marked file with malformed content ends here as well, and its mark then shows up as
    // ordinary characters at the start of the text.
    if (!text)
        text = QString::fromLatin1(bytes);
    // An empty file is the empty text, not an absent one.
    return text->isNull() ? QStringLiteral("") : *text;
}
