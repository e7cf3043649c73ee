/*
 * Keeps a text in one of two forms sharing the same 23 bytes: the Latin-1 characters themselves,
 * or the pointer to a QString the key owns. The tag tells which form holds, and doubles as the
 * length of an inline text. Copying duplicates a heap text while moving hands over its pointer, so
 * one key at a time owns it. Comparison stays on raw bytes when both keys are inline and otherwise
 * goes through QStrings.
 */
#include "model/SortKeyText.h"

#include "model/TransactionOrder.h"

#include <algorithm>
#include <cstring>

SortKeyText::SortKeyText(const QString& text) {
    // The tag stays kNull here, whereas an empty text goes on to tag 0.
    if (text.isNull())
        return;
    const qsizetype size = text.size();
    bool fitsInline = size <= kInlineCapacity;
    for (qsizetype i = 0; fitsInline && i < size; ++i)
        fitsInline = text[i].unicode() < 0x100;
    if (!fitsInline) {
        setOnHeap(new QString(text));
        return;
    }
    for (qsizetype i = 0; i < size; ++i)
        latin1_[i] = char(text[i].unicode());
    tag_ = uint8_t(size);
}

// ASCII bytes read the same in UTF-8 and Latin-1, so they are copied unchanged. A two-byte "é"
// takes the QString route, yet still ends inline as the single byte 0xE9.
SortKeyText SortKeyText::fromStoredText(std::string_view utf8) {
    bool ascii = utf8.size() <= size_t(kInlineCapacity);
    for (size_t i = 0; ascii && i < utf8.size(); ++i)
        ascii = uint8_t(utf8[i]) < 0x80;
    if (!ascii)
        return SortKeyText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    SortKeyText key;
    std::memcpy(key.latin1_, utf8.data(), utf8.size());
    key.tag_ = uint8_t(utf8.size());
    return key;
}

qsizetype SortKeyText::size() const {
    if (tag_ == kNull)
        return 0;
    return tag_ == kOnHeap ? onHeap()->size() : tag_;
}

char16_t SortKeyText::at(qsizetype index) const {
    // Without the uint8_t cast, a signed char would turn 0xE9 into 0xFFE9.
    return tag_ == kOnHeap ? onHeap()->at(index).unicode() : char16_t(uint8_t(latin1_[index]));
}

SortKeyText::SortKeyText(const SortKeyText& other) {
    copyFrom(other);
}

SortKeyText::SortKeyText(SortKeyText&& other) noexcept {
    std::memcpy(latin1_, other.latin1_, sizeof latin1_);
    tag_ = other.tag_;
    // Both keys hold the same pointer at this point; clearing the source's tag keeps its
    // destructor from deleting the text.
    other.tag_ = kNull;
}

SortKeyText& SortKeyText::operator=(const SortKeyText& other) {
    if (this != &other) {
        release();
        copyFrom(other);
    }
    return *this;
}

SortKeyText& SortKeyText::operator=(SortKeyText&& other) noexcept {
    if (this != &other) {
        release();
        std::memcpy(latin1_, other.latin1_, sizeof latin1_);
        tag_ = other.tag_;
        other.tag_ = kNull;
    }
    return *this;
}

SortKeyText::~SortKeyText() {
    release();
}

void SortKeyText::release() {
    if (tag_ == kOnHeap)
        delete onHeap();
    tag_ = kNull;
}

// Overwrites the bytes without freeing anything, so an assignment has to call release() first.
void SortKeyText::copyFrom(const SortKeyText& other) {
    if (other.tag_ == kOnHeap) {
        setOnHeap(new QString(*other.onHeap()));
        return;
    }
    std::memcpy(latin1_, other.latin1_, sizeof latin1_);
    tag_ = other.tag_;
}

QString* SortKeyText::onHeap() const {
    QString* text = nullptr;
    std::memcpy(&text, latin1_, sizeof text);
    return text;
}

void SortKeyText::setOnHeap(QString* text) {
    std::memcpy(latin1_, &text, sizeof text);
    tag_ = kOnHeap;
}

QString SortKeyText::toString() const {
    if (tag_ == kNull)
        return {};
    if (tag_ == kOnHeap)
        return *onHeap();
    return QString::fromLatin1(latin1_, tag_);
}

int SortKeyText::compare(const SortKeyText& a, const SortKeyText& b) {
    // Both special tags lie above the capacity, so one test per key finds absent and heap texts.
    if (a.tag_ > kInlineCapacity || b.tag_ > kInlineCapacity) {
        if (a.isNull() || b.isNull())
            return int(!a.isNull()) - int(!b.isNull());
        return TransactionOrder::compareSortKeys(a.toString(), b.toString());
    }
    // Latin-1 bytes are the code points themselves: compared unsigned, they give code point order.
    const int common = std::min(a.tag_, b.tag_);
    if (const int byBytes = std::memcmp(a.latin1_, b.latin1_, size_t(common)))
        return byBytes < 0 ? -1 : 1;
    if (a.tag_ == b.tag_)
        return 0;
    // With equal leading bytes the shorter text comes first: "ab" (tag 2) before "abc" (tag 3).
    return a.tag_ < b.tag_ ? -1 : 1;
}
