/*
 * Keeps each present text in one heap block, a counted header with the characters right behind it,
 * and an absent text as a null pointer. Building from a QString picks the narrowest form that
 * holds every character; copies only raise the count, and the last holder frees the block.
 * Equality and hashing work on the stored bytes, which relies on blocks staying unchanged once
 * filled and on each text having a single form.
 */
#include "import/ActivityText.h"

#include <QHashFunctions>

#include <atomic>
#include <cstring>
#include <new>

// The header of a block; its characters follow it.
struct ActivityText::Block {
    std::atomic<uint32_t> references;
    uint32_t length; // in characters (a bank file is read only below 4 GB)
    bool wide;       // two bytes a character
    bool null;       // made from a null QString, which it gives back

    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    size_t byteCount() const { return size_t(length) * (wide ? 2 : 1); }

    // The block starts with one reference, which the ActivityText that receives the pointer takes
    // over without counting again. The characters are left for the caller to fill.
    static Block* make(size_t length, bool wide) {
        void* memory = ::operator new(sizeof(Block) + length * (wide ? 2 : 1));
        Block* block = new (memory) Block;
        block->references.store(1, std::memory_order_relaxed);
        block->length = uint32_t(length);
        block->wide = wide;
        block->null = false;
        return block;
    }
};

static_assert(sizeof(ActivityText) == sizeof(void*));

ActivityText::ActivityText(const QString& text) {
    const qsizetype length = text.size();
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    bool wide = false;
    for (qsizetype i = 0; i < length && !wide; ++i)
        wide = chars[i] > 0xFF;
    block_ = Block::make(size_t(length), wide);
    block_->null = text.isNull();
    if (wide) {
        std::memcpy(block_->bytes(), chars, size_t(length) * 2);
    } else {
        // Every character is at most 0xFF here, so the cast loses nothing: U+00E9 is kept as the
        // byte E9 and fromLatin1 restores it on reading.
        char* out = block_->bytes();
        for (qsizetype i = 0; i < length; ++i)
            out[i] = char(chars[i]);
    }
}

// An absent optional leaves the pointer null, while a present but null or empty QString still gets
// a block and counts as a value.
ActivityText::ActivityText(const std::optional<QString>& text) {
    if (text)
        *this = ActivityText(*text);
}

ActivityText ActivityText::fromLatin1(std::string_view bytes) {
    Block* block = Block::make(bytes.size(), false);
    std::memcpy(block->bytes(), bytes.data(), bytes.size());
    return ActivityText(block);
}

// Relaxed order is enough, since the other text's own reference keeps the block alive meanwhile.
ActivityText::ActivityText(const ActivityText& other) : block_(other.block_) {
    if (block_)
        block_->references.fetch_add(1, std::memory_order_relaxed);
}

ActivityText& ActivityText::operator=(const ActivityText& other) {
    // The new reference is taken before the old one is dropped, so self-assignment is harmless;
    // the copy's destructor releases the old block.
    ActivityText copy(other);
    std::swap(block_, copy.block_);
    return *this;
}

ActivityText& ActivityText::operator=(ActivityText&& other) noexcept {
    // The source leaves with this text's former block, so unlike after move construction it may
    // still have a value.
    std::swap(block_, other.block_);
    return *this;
}

ActivityText::~ActivityText() {
    reset();
}

void ActivityText::reset() {
    // fetch_sub returns the count before the decrease, so 1 means this was the last holder.
    // Acquire-release order makes the other holders' use of the block finish before it is freed.
    if (block_ && block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

QString ActivityText::operator*() const {
    if (!block_ || block_->null)
        return QString();
    if (block_->wide)
        return QString(reinterpret_cast<const QChar*>(block_->bytes()), qsizetype(block_->length));
    return QString::fromLatin1(block_->bytes(), qsizetype(block_->length));
}

ActivityText::operator std::optional<QString>() const {
    if (!block_)
        return std::nullopt;
    return **this;
}

size_t ActivityText::hash(size_t seed) const {
    if (!block_)
        return seed;
    // Null and empty texts compare equal and hash alike, as both have no bytes and are not wide.
    return qHashBits(block_->bytes(), block_->byteCount(), seed ^ block_->wide);
}

bool operator==(const ActivityText& a, const ActivityText& b) {
    if (a.block_ == b.block_)
        return true;
    if (!a.block_ || !b.block_)
        return false;
    // One form for each text (one byte a character whenever that holds it), so equal texts have equal
    // bytes.
    return a.block_->wide == b.block_->wide && a.block_->length == b.block_->length &&
           std::memcmp(a.block_->bytes(), b.block_->bytes(), a.block_->byteCount()) == 0;
}

bool operator==(const ActivityText& a, const QString& b) {
    // An absent text differs from every QString, even an empty one.
    if (!a.block_ || a.block_->length != uint32_t(b.size()))
        return false;
    if (a.block_->wide)
        return std::memcmp(a.block_->bytes(), b.constData(), a.block_->byteCount()) == 0;
    return QLatin1StringView(a.block_->bytes(), qsizetype(a.block_->length)) == b;
}

bool operator==(const ActivityText& a, const std::optional<QString>& b) {
    return b ? a == *b : !a.has_value();
}
