#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

// A sortKey as a list keeps it for every row: the short Latin-1 text that nearly every key is (the time of
// day and a random tail, 21 characters) is held inline, so that a million rows make no million texts on
// the heap; any other text (longer, or with characters beyond Latin-1, as a foreign device may write) is
// held as a QString of its own. Absent and empty stay apart, as in the store.
class SortKeyText {
public:
    SortKeyText() = default;
    explicit SortKeyText(const QString& text);
    // The key from its stored UTF-8 bytes, without a QString between for the usual ASCII key.
    static SortKeyText fromStoredText(std::string_view utf8);
    SortKeyText(const SortKeyText& other);
    SortKeyText(SortKeyText&& other) noexcept;
    SortKeyText& operator=(const SortKeyText& other);
    SortKeyText& operator=(SortKeyText&& other) noexcept;
    ~SortKeyText();

    bool isNull() const { return tag_ == kNull; }
    // The text itself; a null QString for an absent key.
    QString toString() const;
    // The length and the UTF-16 code units of the text (an absent key has none).
    qsizetype size() const;
    char16_t at(qsizetype index) const;

    // Code point order, an absent key before every text: TransactionOrder::compareSortKeys of the texts.
    static int compare(const SortKeyText& a, const SortKeyText& b);

private:
    static constexpr int kInlineCapacity = 23;
    static constexpr uint8_t kNull = kInlineCapacity + 1;
    static constexpr uint8_t kOnHeap = kInlineCapacity + 2;

    void release();
    void copyFrom(const SortKeyText& other);

    // The heap's text lives in the first bytes of latin1_: a union would align the whole to a pointer's
    // size and make it a word larger.
    QString* onHeap() const;
    void setOnHeap(QString* text);

    char latin1_[kInlineCapacity];
    uint8_t tag_ = kNull; // the inline length, or kNull, or kOnHeap
};

static_assert(sizeof(SortKeyText) == 24, "a sortKey takes no more room in a row than a QString");
