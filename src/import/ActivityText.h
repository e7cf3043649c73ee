#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

// A text field of a bank line, present or absent, read and written as a std::optional<QString> is. It
// takes one pointer in the line: its characters lie in a block of their own, one byte a character
// when every character is below U+0100 (nearly every bank's text), two otherwise, and copies share the
// block, so the lines of a large file that carry the same value (the same payee, type or posting time)
// hold it once. A line of a 10 MB statement thus keeps what the file says of it in about the bytes the
// file spends on it. The characters are made a QString when read.
class ActivityText {
public:
    ActivityText() = default;
    ActivityText(std::nullopt_t) {}
    ActivityText(const QString& text);
    ActivityText(const std::optional<QString>& text);
    // Bytes every one of which is a character below U+0100 (ASCII, or Latin-1).
    static ActivityText fromLatin1(std::string_view bytes);

    ActivityText(const ActivityText& other);
    ActivityText(ActivityText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ActivityText& operator=(const ActivityText& other);
    ActivityText& operator=(ActivityText&& other) noexcept;
    ~ActivityText();

    bool has_value() const { return block_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    QString operator*() const;
    // For `text->member()`: the QString lives as long as the expression.
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    QString value_or(const QString& fallback) const { return has_value() ? **this : fallback; }
    void reset();
    operator std::optional<QString>() const;

    // Whether the two share their characters' block (not only equal characters).
    bool sharesBlockWith(const ActivityText& other) const { return block_ == other.block_; }
    size_t hash(size_t seed = 0) const;

    friend bool operator==(const ActivityText& a, const ActivityText& b);
    friend bool operator==(const ActivityText& a, const QString& b);
    friend bool operator==(const ActivityText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const ActivityText& a, const std::optional<QString>& b);

private:
    struct Block;
    explicit ActivityText(Block* block) : block_(block) {}

    Block* block_ = nullptr;
};

inline size_t qHash(const ActivityText& text, size_t seed = 0) {
    return text.hash(seed);
}
