#include "platform/data/CloudIdentity.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace {
constexpr int kIdentifierBytes = 16;
constexpr int kIdentifiersPerDraw = 64;

// The system's random bytes, drawn for many identifiers at once: a large import makes tens of thousands
// of records, and one draw from the system each would cost a system call per record. Per thread, so that
// contexts on other threads never share a buffer.
class RandomBytes {
public:
    const quint32* nextIdentifier() {
        if (next_ == kIdentifiersPerDraw) {
            draw();
            next_ = 0;
        }
        return words_.data() + kWordsPerIdentifier * next_++;
    }

private:
    // From the kernel's generator: Qt's system generator asks the processor first, which a virtual
    // machine may answer a hundred times slower.
    void draw() {
        auto* bytes = reinterpret_cast<char*>(words_.data());
        size_t filled = 0;
        const size_t size = words_.size() * sizeof(quint32);
        while (filled < size) {
            const ssize_t got = ::getrandom(bytes + filled, size - filled, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                QRandomGenerator::system()->fillRange(words_.data(), qsizetype(words_.size()));
                return;
            }
            filled += size_t(got);
        }
    }

    static constexpr int kWordsPerIdentifier = kIdentifierBytes / int(sizeof(quint32));
    std::array<quint32, size_t(kWordsPerIdentifier) * kIdentifiersPerDraw> words_{};
    int next_ = kIdentifiersPerDraw;
};
} // namespace

QString CloudIdentity::newCloudID() {
    thread_local RandomBytes random;
    const quint32* words = random.nextIdentifier();
    std::array<quint8, kIdentifierBytes> bytes{};
    for (int i = 0; i < kIdentifierBytes; ++i)
        bytes[size_t(i)] = quint8(words[i / 4] >> (8 * (i % 4)));
    // A time-ordered (version 7) UUID of the standard variant: the first 48 bits are the milliseconds
    // since 1970, the other 74 random. Records made one after another then have identities that sort
    // one after another, so each lands at the end of its table's identity index: a save writes the
    // index's last pages, not a page anywhere in it for every record (a large import saved in parts
    // would otherwise write most of the index again at every part).
    const auto milliseconds = quint64(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < 6; ++i)
        bytes[size_t(i)] = quint8(milliseconds >> (8 * (5 - i)));
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x70);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < kIdentifierBytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = QLatin1Char(kHexDigits[bytes[size_t(i)] >> 4]);
        *out++ = QLatin1Char(kHexDigits[bytes[size_t(i)] & 0x0F]);
    }
    return text;
}
