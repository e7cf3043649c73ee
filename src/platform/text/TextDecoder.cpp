/*
 * Turns bytes of unknown encoding into QStrings. readFile shows the whole path: detectEncoding
 * guesses from the bytes alone, the caller's fallback steps in when nothing fits, and decode
 * converts through ICU. The guesses run from strong evidence to weak: a byte order mark, the zero
 * bytes of UTF-16, valid UTF-8, then single-byte encodings. No state is shared between calls, as
 * each conversion opens its own converter. Line ends are left as they are; normalizeLineEnds is a
 * separate step.
 */
#include "platform/text/TextDecoder.h"

#include <QFile>

#include <unicode/ucnv.h>

#include <cstring>
#include <memory>

namespace {

// Lets unique_ptr close the converter on each way out of decode and singleByteTable.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Null when ICU does not know the name; callers turn that into an empty answer.
Converter openConverter(const QString& encoding) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = encoding.toLatin1();
    UConverter* converter = ucnv_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        if (converter)
            ucnv_close(converter);
        return nullptr;
    }
    return Converter(converter);
}

bool hasUtf16Pattern(QByteArrayView bytes, bool littleEndian) {
    // Text in UTF-16 without a mark: most characters of bank files are ASCII, so one byte of nearly every
    // pair is zero, and always the same one.
    const qsizetype sample = std::min<qsizetype>(bytes.size() & ~qsizetype(1), 4096);
    // Fewer than two pairs are too little to judge by.
    if (sample < 4)
        return false;
    qsizetype zeroHigh = 0;
    qsizetype zeroLow = 0;
    for (qsizetype i = 0; i < sample; i += 2) {
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned char low = littleEndian ? first : second;
        const unsigned char high = littleEndian ? second : first;
        zeroHigh += high == 0;
        zeroLow += low == 0;
    }
    const qsizetype pairs = sample / 2;
    // Whole-number form of "at least 70 % of the high bytes and at most 5 % of the low bytes are
    // zero". Of 100 pairs, 70 zero high bytes and 5 zero low bytes still pass. Plain ASCII fails
    // the first test, and a block of nothing but zeros fails the second.
    return zeroHigh * 10 >= pairs * 7 && zeroLow * 20 <= pairs;
}

} // namespace

// Answers the mark's length in bytes, or 0 without one. `encoding` may be null, and it is written
// only when a mark is found.
qsizetype TextDecoder::byteOrderMarkLength(QByteArrayView bytes, QString* encoding) {
    auto starts = [&](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char byte : mark)
            if (static_cast<unsigned char>(bytes[i++]) != byte)
                return false;
        return true;
    };
    auto answer = [&](qsizetype length, const QString& name) {
        if (encoding)
            *encoding = name;
        return length;
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return answer(3, UTF8);
    if (starts({0xFF, 0xFE}))
        return answer(2, UTF16LE);
    if (starts({0xFE, 0xFF}))
        return answer(2, UTF16BE);
    return 0;
}

// Checks strictly: besides the bit patterns, it refuses overlong forms, surrogates and codes above
// 0x10FFFF. Empty input is valid.
bool TextDecoder::isValidUtf8(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Runs of ASCII, eight bytes at a time.
        if (i + 8 <= size) {
            // Copied because the data may not be aligned for a 64-bit read. The mask tests the top
            // bit of all eight bytes at once, so byte order does not matter.
            uint64_t word;
            std::memcpy(&word, data + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        uint32_t minimum;
        uint32_t code;
        // The lead byte gives the length, the first bits of the code and the smallest code that
        // needs this length. For E2 82 AC the code starts at 2, becomes 0x82, then 0x20AC, which
        // is above the minimum of 0x800.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, code = lead & 0x07;
        } else {
            // A continuation byte without a lead, or 0xF8 and above.
            return false;
        }
        // A sequence cut off at the end counts as invalid; the check also keeps the loop below
        // inside the data.
        if (i + length > size)
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Below the minimum means an overlong form: C0 80 yields 0, although two bytes start at
        // 0x80.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::optional<QString> TextDecoder::detectEncoding(QByteArrayView bytes) {
    QString encoding;
    if (byteOrderMarkLength(bytes, &encoding) > 0)
        return encoding;
    // Has to come before the UTF-8 check: ASCII text in UTF-16 consists of ASCII and zero bytes,
    // which are valid UTF-8 too.
    if (hasUtf16Pattern(bytes, true))
        return UTF16LE;
    if (hasUtf16Pattern(bytes, false))
        return UTF16BE;
    // Pure ASCII and empty input also end here.
    if (isValidUtf8(bytes))
        return UTF8;
    // A single-byte text. The bytes 0x80 to 0x9F are letters and signs in Windows-1252 (the euro sign,
    // curly quotes) but control characters in Latin-1, which no text file holds; five of them are not
    // used by Windows-1252 either, and then the bytes fit neither.
    bool c1 = false;
    for (char byte : bytes) {
        const unsigned char value = static_cast<unsigned char>(byte);
        if (value < 0x80 || value > 0x9F)
            continue;
        // Ends the search even after a byte that spoke for Windows-1252, so 0x80 followed by 0x81
        // gives no encoding.
        if (value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D)
            return std::nullopt;
        c1 = true;
    }
    // Without any byte from 0x80 to 0x9F the two encodings read the text alike, and Latin-1 is
    // named.
    return c1 ? Windows1252 : Latin1;
}

// Brings different labels of one encoding to one name, so that decode can compare them. A label
// unknown to ICU gives nothing.
std::optional<QString> TextDecoder::canonicalName(const QString& label) {
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = label.trimmed().toLatin1();
    if (name.isEmpty())
        return std::nullopt;
    // ICU's own converter name first, then the name the MIME or IANA registry gives it ("windows-1252"
    // rather than ICU's "ibm-5348_P100-1997").
    const char* converter = ucnv_getCanonicalName(name.constData(), "IANA", &status);
    // A label outside the IANA list may still be an ICU alias; alias 0 is the converter's own
    // name.
    if (U_FAILURE(status) || !converter || !*converter) {
        status = U_ZERO_ERROR;
        converter = ucnv_getAlias(name.constData(), 0, &status);
        if (U_FAILURE(status) || !converter)
            return std::nullopt;
    }
    // The MIME name wins over the IANA one, and ICU's own name remains when neither exists.
    for (const char* standard : {"MIME", "IANA"}) {
        status = U_ZERO_ERROR;
        const char* standardName = ucnv_getStandardName(converter, standard, &status);
        if (U_SUCCESS(status) && standardName && *standardName)
            return QString::fromLatin1(standardName);
    }
    return QString::fromLatin1(converter);
}

// Fails for an unknown encoding, for too much input and when ICU reports an error. Malformed bytes
// are no such error: by default ICU writes a substitute character for them and goes on.
std::optional<QString> TextDecoder::decode(QByteArrayView bytes, const QString& encoding) {
    Converter converter = openConverter(encoding);
    if (!converter)
        return std::nullopt;
    QString markEncoding;
    const qsizetype mark = byteOrderMarkLength(bytes, &markEncoding);
    // The mark is cut off only if it belongs to the requested encoding, with labels compared by
    // canonical name when they are spelled differently. Otherwise its bytes are decoded like the
    // rest.
    if (mark > 0 && (markEncoding == encoding || canonicalName(markEncoding) == canonicalName(encoding)))
        bytes = bytes.sliced(mark);
    if (bytes.isEmpty())
        return QString();
    // ICU counts in 32-bit numbers; half the range leaves room for the extra unit in the buffer.
    if (bytes.size() > qsizetype(INT32_MAX / 2))
        return std::nullopt;
    QString text;
    // Every byte gives at most one UTF-16 unit in the encodings read here; four-byte UTF-8 gives two.
    text.resize(bytes.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                         int32_t(text.size()), bytes.data(), int32_t(bytes.size()), &status);
    // ICU has answered the full length needed, so one retry from the first byte is enough. That
    // first `length` also serves for the truncation below.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(length + 1);
        ucnv_resetToUnicode(converter.get());
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                      bytes.data(), int32_t(bytes.size()), &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    // Removes a mark that went through the conversion as a character.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Maps each byte value to its UTF-16 unit, for encodings that use one byte per character and agree
// with ASCII below 0x80. One byte that breaks this refuses the whole table.
std::optional<std::array<char16_t, 256>> TextDecoder::singleByteTable(const QString& encoding) {
    Converter converter = openConverter(encoding);
    if (!converter || ucnv_getMaxCharSize(converter.get()) != 1)
        return std::nullopt;
    std::array<char16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        // Room for more than one unit, so a byte that gives several shows up as a length other
        // than 1.
        UChar out[4] = {};
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter.get());
        const int32_t length = ucnv_toUChars(converter.get(), out, 4, &in, 1, &status);
        if (U_FAILURE(status) || length != 1)
            return std::nullopt;
        // Turns away EBCDIC encodings, for example, where 0x40 is a space and not "@".
        if (byte < 0x80 && out[0] != byte)
            return std::nullopt;
        table[size_t(byte)] = out[0];
    }
    return table;
}

std::optional<TextDecoder::Decoded> TextDecoder::readFile(const QString& path, const QString& fallback) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll hands back what it got before an error, so without this check a partly read file
    // would pass as complete.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The fallback counts only when detection finds nothing; Decoded names the encoding really
    // used.
    const QString encoding = detectEncoding(bytes).value_or(fallback);
    std::optional<QString> text = decode(bytes, encoding);
    if (!text)
        return std::nullopt;
    return Decoded{std::move(*text), encoding};
}

// Makes CR LF and a lone CR into one LF each: "a", CR LF, "b", CR, "c" becomes three lines. Text
// without any CR is returned as it is.
QString TextDecoder::normalizeLineEnds(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result;
    result.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            result.append(QLatin1Char('\n'));
            // Skips the LF of a pair, which would otherwise add an empty line.
            if (i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            result.append(c);
        }
    }
    return result;
}
