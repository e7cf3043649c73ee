#include "import/OFXReader.h"

#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "import/ReaderPattern.h"
#include "platform/foundation/Assert.h"
#include "platform/text/TextDecoder.h"

#include <QDate>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool equalsIgnoringCase(std::string_view text, std::string_view upperName) {
    if (text.size() != upperName.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (upper(text[i]) != upperName[i])
            return false;
    return true;
}

// Every "<name>" and "</name>" of the text whose name has at most `longest` characters, in order:
// visit(offset of the "<", offset of the ">", the name, whether it closes). A "<" that does not start
// such a tag is passed over by one character, so a tag right after it is still found.
template <typename Visit> void forEachTag(std::string_view text, size_t longest, Visit&& visit) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* p = begin;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        const char* q = p + 1;
        const bool closing = q < end && *q == '/';
        if (closing)
            ++q;
        const char* r = q;
        const char* limit = size_t(end - q) > longest ? q + longest + 1 : end;
        while (r < limit && *r != '>' && *r != '<')
            ++r;
        if (r < limit && *r == '>')
            visit(size_t(p - begin), size_t(r - begin), std::string_view(q, size_t(r - q)), closing);
        ++p;
    }
}

// The calendar day of the first eight characters (yyyyMMdd); nothing when they are no real day.
template <typename Char> std::optional<Date> dayOfDigits(const Char* text, size_t size) {
    if (size < 8)
        return std::nullopt;
    int digits[8];
    for (int i = 0; i < 8; ++i) {
        const Char c = text[i];
        if (c < Char('0') || c > Char('9'))
            return std::nullopt;
        digits[i] = int(c - Char('0'));
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    const QDate calendarDay(year, month, day);
    if (year == 0 || !calendarDay.isValid())
        return std::nullopt;
    return Date::fromQDate(calendarDay);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The bytes being read and how a piece of them becomes text: UTF-8, or a single-byte encoding in which
// every byte below 0x80 is ASCII (so "<" and the tag names are the same bytes in both).
struct Source {
    const std::array<char16_t, 256>* table = nullptr;

    static bool isAscii(std::string_view piece) {
        unsigned char bits = 0;
        for (char byte : piece)
            bits |= static_cast<unsigned char>(byte);
        return bits < 0x80;
    }

    QString decode(std::string_view piece) const {
        if (isAscii(piece))
            return QString::fromLatin1(piece.data(), qsizetype(piece.size()));
        if (!table)
            return QString::fromUtf8(piece.data(), qsizetype(piece.size()));
        QString text(qsizetype(piece.size()), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (char byte : piece)
            *out++ = (*table)[static_cast<unsigned char>(byte)];
        return text;
    }
};

// Every opening and closing tag of the names the reader looks for, found in one pass over the whole
// file, so that each aggregate's tags are picked out of it rather than searched for again in its bytes.
// A tag is a "<", an optional "/", a name and a ">", with no "<" between; names match without regard to
// letter case.
class TagIndex {
public:
    // Eight bytes: a large file holds one for every twenty-odd of its bytes.
    struct Tag {
        uint32_t at;    // the "<"
        uint8_t length; // to the ">"
        uint8_t name;
        bool closing;
        uint32_t end() const { return at + length; }
    };

    TagIndex(std::string_view text, std::vector<std::string_view> upperNames)
        : text_(text), names_(std::move(upperNames)) {
        for (size_t i = 0; i < names_.size(); ++i) {
            DL_ASSERT(names_[i].size() < sizeof(Buffer), "an OFX tag name longer than the reader expects");
            DL_ASSERT(i <= UINT8_MAX, "more OFX tag names than the index numbers");
            longest_ = std::max(longest_, names_[i].size());
            byLength_[names_[i].size()].push_back(uint16_t(i));
        }
        // Room for more tags than a bank's file holds (one in about 26 bytes of a plain statement), so
        // that the list is never copied to grow: the room left over is never written, so it takes address
        // space only.
        tags_.reserve(text.size() / 12);
        forEachTag(text, longest_, [&](size_t start, size_t nameEnd, std::string_view name, bool closing) {
            const int id = nameOf(name);
            if (id >= 0)
                tags_.push_back(Tag{uint32_t(start), uint8_t(nameEnd - start), uint8_t(id), closing});
        });
    }

    std::string_view text() const { return text_; }
    const std::vector<Tag>& tags() const { return tags_; }
    // The index of a name as given, or -1.
    int nameOf(std::string_view name) const {
        if (name.size() >= sizeof(Buffer))
            return -1;
        const std::vector<uint16_t>& candidates = byLength_[name.size()];
        if (candidates.empty())
            return -1;
        Buffer upperName;
        for (size_t i = 0; i < name.size(); ++i)
            upperName[i] = upper(name[i]);
        for (uint16_t candidate : candidates)
            if (std::memcmp(upperName.data(), names_[candidate].data(), name.size()) == 0)
                return candidate;
        return -1;
    }

private:
    using Buffer = std::array<char, 24>;
    std::string_view text_;
    std::vector<std::string_view> names_;
    std::array<std::vector<uint16_t>, sizeof(Buffer)> byLength_;
    size_t longest_ = 0;
    std::vector<Tag> tags_;
};

// The aggregates the reader looks into. Banks' files sometimes leave one open (a transaction list whose
// closing tag never comes before the statement ends): such an aggregate runs to the next opening tag of
// its name or to the end of the aggregate that holds it, never only to the next "<", which would lose
// what it holds in silence.
bool isAggregate(std::string_view upperName) {
    static constexpr std::array<std::string_view, 12> names{
        "OFX",      "FI",        "SONRS",        "STATUS",  "STMTTRNRS", "STMTRS",
        "CCSTMTRS", "INVSTMTRS", "BANKTRANLIST", "STMTTRN", "LEDGERBAL", "AVAILBAL"};
    return std::find(names.begin(), names.end(), upperName) != names.end();
}

// A leaf value written as character data: "<![CDATA[" right at its start.
constexpr std::string_view kCDataStart = "<![CDATA[";
constexpr std::string_view kCDataEnd = "]]>";

// The opening and closing tags of a few names inside one aggregate, found in one pass. The element
// search then follows the reading rule: an aggregate's content runs from the end of its opening tag to
// its closing tag (for one left open, see isAggregate), a leaf's value to the next "<" or the end, and a
// leaf's value written as character data is taken from inside its wrapper. The search goes on from the
// end of that content, so the tags inside an aggregate are no elements of the level.
class TagLevel {
public:
    template <size_t N>
    explicit TagLevel(const std::array<std::string_view, N>& names)
        : TagLevel(std::vector<std::string_view>(names.begin(), names.end())) {}
    explicit TagLevel(std::vector<std::string_view> names) : names_(std::move(names)) {
        for (std::string_view name : names_) {
            longest_ = std::max(longest_, name.size());
            aggregate_.push_back(isAggregate(name));
        }
        opens_.resize(names_.size());
        closes_.resize(names_.size());
    }

    void scan(std::string_view x) {
        x_ = x;
        cdataSearchedFrom_ = std::string_view::npos;
        for (auto& list : opens_)
            list.clear();
        for (auto& list : closes_)
            list.clear();
        forEachTag(x, longest_, [&](size_t start, size_t, std::string_view name, bool closing) {
            // A name given twice counts as the last of them.
            for (size_t i = names_.size(); i-- > 0;) {
                if (equalsIgnoringCase(name, names_[i])) {
                    (closing ? closes_ : opens_)[i].push_back(uint32_t(start));
                    break;
                }
            }
        });
    }

    // The same as scan(x) for an aggregate x of the indexed text, whose names are all indexed: the tags
    // that begin and end inside x.
    void scan(std::string_view x, const TagIndex& index) {
        x_ = x;
        cdataSearchedFrom_ = std::string_view::npos;
        for (auto& list : opens_)
            list.clear();
        for (auto& list : closes_)
            list.clear();
        if (indexed_ != &index) {
            indexed_ = &index;
            levelNames_.clear();
            for (size_t i = 0; i < names_.size(); ++i) {
                const int name = index.nameOf(names_[i]);
                DL_ASSERT(name >= 0, "an OFX tag name missing from the index");
                if (levelNames_.size() <= size_t(name))
                    levelNames_.resize(size_t(name) + 1, -1);
                levelNames_[size_t(name)] = int(i); // a name given twice counts as the last of them
            }
        }
        const uint32_t from = uint32_t(x.data() - index.text().data());
        const uint32_t to = from + uint32_t(x.size());
        const std::vector<TagIndex::Tag>& tags = index.tags();
        auto tag = std::lower_bound(tags.begin(), tags.end(), from,
                                    [](const TagIndex::Tag& t, uint32_t at) { return t.at < at; });
        for (; tag != tags.end() && tag->at < to; ++tag) {
            if (tag->end() >= to || tag->name >= levelNames_.size())
                continue;
            const int id = levelNames_[tag->name];
            if (id >= 0)
                (tag->closing ? closes_ : opens_)[size_t(id)].push_back(tag->at - from);
        }
    }

    // Calls `each` with the content of every element of one name, in text order.
    template <typename Each> void eachElement(int id, Each each) const {
        uint32_t resume = 0;
        for (uint32_t p : opens_[size_t(id)]) {
            if (p < resume)
                continue;
            std::string_view content;
            resume = contentAt(id, p, content);
            if (!content.empty())
                each(content);
        }
    }

    // The elements of several names read as one search (the statements): (name, content) pairs.
    std::vector<std::pair<int, std::string_view>> elements(const std::vector<int>& ids) const {
        std::vector<std::pair<uint32_t, int>> starts;
        for (int id : ids)
            for (uint32_t p : opens_[size_t(id)])
                starts.emplace_back(p, id);
        std::sort(starts.begin(), starts.end());
        std::vector<std::pair<int, std::string_view>> found;
        uint32_t resume = 0;
        for (const auto& [p, id] : starts) {
            if (p < resume)
                continue;
            std::string_view content;
            resume = contentAt(id, p, content);
            if (!content.empty())
                found.emplace_back(id, content);
        }
        return found;
    }

    std::vector<std::string_view> elements(int id) const {
        std::vector<std::string_view> contents;
        eachElement(id, [&](std::string_view content) { contents.push_back(content); });
        return contents;
    }

    const std::string_view& name(int id) const { return names_[size_t(id)]; }
    bool hasOpeningTag(int id) const { return !opens_[size_t(id)].empty(); }
    // At least as many as there are elements of the name.
    size_t openingTagCount(int id) const { return opens_[size_t(id)].size(); }

private:
    // The trimmed content of the element whose opening tag stands at p; answers where it ends.
    uint32_t contentAt(int id, uint32_t p, std::string_view& content) const {
        const uint32_t s = p + uint32_t(names_[size_t(id)].size()) + 2;
        if (aggregate_[size_t(id)]) {
            const auto& closes = closes_[size_t(id)];
            const auto close = std::lower_bound(closes.begin(), closes.end(), s);
            const auto& opens = opens_[size_t(id)];
            const auto nextOpen = std::upper_bound(opens.begin(), opens.end(), p);
            const uint32_t limit = nextOpen != opens.end() ? *nextOpen : uint32_t(x_.size());
            const uint32_t e = close != closes.end() && *close < limit ? *close : limit;
            content = trimmed(x_.substr(s, e - s));
            return e;
        }
        // A leaf's value holds no mark-up: it ends at the next "<", its closing tag or another. Files
        // that close every leaf, but not always right after its value, read the same as those that do.
        if (const std::optional<uint32_t> end = characterDataAt(s, content))
            return *end;
        const void* next = s < x_.size() ? std::memchr(x_.data() + s, '<', x_.size() - s) : nullptr;
        const uint32_t e = next ? uint32_t(static_cast<const char*>(next) - x_.data()) : uint32_t(x_.size());
        content = trimmed(x_.substr(s, e - s));
        return e;
    }

    // A leaf value that is character data: what stands between "<![CDATA[" and "]]>", trimmed; answers
    // where the wrapper ends. Nothing when the value at s is not wrapped (or the wrapper never closes).
    std::optional<uint32_t> characterDataAt(uint32_t s, std::string_view& content) const {
        uint32_t at = s;
        while (at < x_.size() && isAsciiSpace(x_[at]))
            ++at;
        if (x_.substr(at, kCDataStart.size()) != kCDataStart)
            return std::nullopt;
        const size_t from = at + kCDataStart.size();
        const size_t end = characterDataEndFrom(from);
        if (end == std::string_view::npos)
            return std::nullopt;
        content = trimmed(x_.substr(from, end - from));
        return uint32_t(end + kCDataEnd.size());
    }

    // The first "]]>" at or after `from`. The last search is remembered, so that many wrappers that open
    // and never close, or close far away, are not each searched to the end.
    size_t characterDataEndFrom(size_t from) const {
        if (from >= cdataSearchedFrom_ && (cdataFoundAt_ == std::string_view::npos || from <= cdataFoundAt_))
            return cdataFoundAt_;
        cdataSearchedFrom_ = from;
        cdataFoundAt_ = x_.find(kCDataEnd, from);
        return cdataFoundAt_;
    }

    std::string_view x_;
    mutable size_t cdataSearchedFrom_ = std::string_view::npos;
    mutable size_t cdataFoundAt_ = std::string_view::npos;
    std::vector<std::string_view> names_;
    std::vector<bool> aggregate_;
    size_t longest_ = 0;
    const TagIndex* indexed_ = nullptr;
    std::vector<int> levelNames_; // by the index's name: this level's name, or -1
    std::vector<std::vector<uint32_t>> opens_;
    std::vector<std::vector<uint32_t>> closes_;
};

QString tagText(std::string_view name) {
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

[[noreturn]] void wrongCount(int expected, std::string_view tag, size_t found) {
    throw DLParseException(QStringLiteral("Expected %1 %2(s), got %3 instead")
                               .arg(expected)
                               .arg(tagText(tag))
                               .arg(qulonglong(found)));
}

[[noreturn]] void tooMany(std::string_view tag, size_t found) {
    throw DLParseException(
        QStringLiteral("Expected 0 or 1 %1(s), got %2 instead").arg(tagText(tag)).arg(qulonglong(found)));
}

// A leaf element's value (decoded, trimmed of every kind of white space) and how many non-empty ones
// there are. Text is QString, or ActivityText for what a line keeps.
template <typename Text> struct Leaf {
    std::optional<Text> value;
    size_t count = 0;
};

// The first value is made by fromAscii (of its bytes, when they are ASCII) or fromText (of the decoded
// text).
template <typename Text, typename FromAscii, typename FromText>
Leaf<Text> leafWith(const TagLevel& level, int id, const Source& source, FromAscii fromAscii,
                    FromText fromText) {
    Leaf<Text> found;
    level.eachElement(id, [&](std::string_view content) {
        // Content is trimmed of ASCII white space and never empty: when it is ASCII there is nothing
        // more to trim, and only the first value needs to become text.
        if (Source::isAscii(content)) {
            if (!found.value)
                found.value = fromAscii(content);
            ++found.count;
            return;
        }
        QString value = source.decode(content).trimmed();
        if (value.isEmpty())
            return;
        if (!found.value)
            found.value = fromText(std::move(value));
        ++found.count;
    });
    return found;
}

template <typename Text = QString> Leaf<Text> leaf(const TagLevel& level, int id, const Source& source) {
    const auto fromText = [](QString text) { return Text(std::move(text)); };
    if constexpr (std::is_same_v<Text, ActivityText>)
        return leafWith<Text>(level, id, source, &ActivityText::fromLatin1, fromText);
    else
        return leafWith<Text>(
            level, id, source,
            [](std::string_view bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); },
            fromText);
}

QStringList leafValues(const TagLevel& level, int id, const Source& source) {
    QStringList values;
    level.eachElement(id, [&](std::string_view content) {
        QString value = source.decode(content).trimmed();
        if (!value.isEmpty())
            values.append(std::move(value));
    });
    return values;
}

template <typename Text = QString> Text exactlyOne(const TagLevel& level, int id, const Source& source) {
    Leaf<Text> found = leaf<Text>(level, id, source);
    if (found.count != 1)
        wrongCount(1, level.name(id), found.count);
    return std::move(*found.value);
}

template <typename Text = QString>
std::optional<Text> optionalOne(const TagLevel& level, int id, const Source& source) {
    Leaf<Text> found = leaf<Text>(level, id, source);
    if (found.count > 1)
        tooMany(level.name(id), found.count);
    return std::move(found.value);
}

ActivityText optionalText(const TagLevel& level, int id, const Source& source) {
    return optionalOne<ActivityText>(level, id, source).value_or(ActivityText());
}

// Whether processName leaves a text as it is: single spaces, no other white space, no ampersand. For the
// file's bytes and for decoded text alike, each with its own idea of white space.
template <typename Char, typename IsSpace> bool isPlainName(const Char* chars, size_t size, IsSpace isSpace) {
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(chars[i]);
        if (c > u' ' && c < 0x80 && c != u'&')
            continue; // the common case: a visible ASCII character
        if (c == u'&' || (isSpace(chars[i]) && (c != u' ' || (i + 1 < size && isSpace(chars[i + 1])))))
            return false;
    }
    return true;
}

bool isPlainName(std::string_view text) {
    return isPlainName(text.data(), text.size(), [](char c) { return isAsciiSpace(c); });
}

// A NAME or MEMO as processName makes it. Most are ASCII with single spaces and no ampersand, and keep
// the bytes of the file.
ActivityText nameText(const TagLevel& level, int id, const Source& source) {
    Leaf<ActivityText> found = leafWith<ActivityText>(
        level, id, source,
        [](std::string_view bytes) {
            return isPlainName(bytes) ? ActivityText::fromLatin1(bytes)
                                      : ActivityText(OFXReader::processName(
                                            QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))));
        },
        [](const QString& text) { return ActivityText(OFXReader::processName(text)); });
    if (found.count > 1)
        tooMany(level.name(id), found.count);
    return std::move(found.value).value_or(ActivityText());
}

// A DTPOSTED: its text, with whether its first eight characters are a calendar day.
ActivityText postedText(const TagLevel& level, int id, const Source& source, bool& isDay) {
    Leaf<ActivityText> found = leafWith<ActivityText>(
        level, id, source,
        [&](std::string_view bytes) {
            isDay = dayOfDigits(bytes.data(), bytes.size()).has_value();
            return ActivityText::fromLatin1(bytes);
        },
        [&](const QString& text) {
            isDay = OFXReader::parseDate(text).has_value();
            return ActivityText(text);
        });
    if (found.count != 1)
        wrongCount(1, level.name(id), found.count);
    return std::move(*found.value);
}

// The values of one field that lines repeat (a payee, a type, a posting time, a memo a bank writes on
// every card payment) kept once for the whole file. A field whose values rarely come back (a memo that
// holds a reference) stops being noted once that shows, so that noting costs no more than it saves.
class SharedTexts {
public:
    ActivityText share(ActivityText text) {
        if (!text)
            return text;
        if (const auto found = texts_.constFind(text); found != texts_.cend()) {
            ++repeats_;
            return *found;
        }
        if (texts_.size() < kTrial || repeats_ * 4 >= size_t(texts_.size()))
            texts_.insert(text);
        return text;
    }

private:
    static constexpr qsizetype kTrial = 256;
    QSet<ActivityText> texts_;
    size_t repeats_ = 0;
};

std::string_view exactlyOneAggregate(const TagLevel& level, int id) {
    std::vector<std::string_view> found = level.elements(id);
    if (found.size() != 1)
        wrongCount(1, level.name(id), found.size());
    return found.front();
}

// A plain decimal, with a point or a comma as decimal separator (some banks write "-200,00"); an exponent,
// more than two decimals or more digits than an exact decimal holds are refused, with the reason.
Decimal amountOf(const QString& text, std::string_view tag) {
    QString problem;
    std::optional<Decimal> amount = AmountParser::readPlainAmount(text, problem);
    if (!amount)
        throw DLParseException(QStringLiteral("Could not read the amount \"%1\" in %2: %3")
                                   .arg(ImportException::excerpt(text), tagText(tag), problem));
    return *amount;
}

bool allDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

std::optional<int64_t> wholeNumber(const QString& digits) {
    int64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.digitValue();
        if (value > (INT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The balance of a LEDGERBAL or AVAILBAL aggregate.
struct Balance {
    Decimal amount;
    std::optional<Date> date;
};

constexpr std::array<std::string_view, 2> kBalanceNames{"BALAMT", "DTASOF"};

Balance readBalance(std::string_view aggregate, const Source& source, const TagIndex& index) {
    enum { BALAMT, DTASOF };
    TagLevel level(kBalanceNames);
    level.scan(aggregate, index);
    const QString amount = exactlyOne(level, BALAMT, source);
    const QString date = exactlyOne(level, DTASOF, source);
    return Balance{amountOf(amount, "BALAMT"), OFXReader::parseDate(date)};
}

// Why a file without statements has none, in words for the user.
QString reasonForNoStatement(std::string_view text, const Source& source) {
    static constexpr std::array<std::string_view, 5> topNames{"OFX", "SONRS", "STATUS", "INVSTMTRS",
                                                              "STMTTRNRS"};
    enum { OFX, SONRS, STATUS, INVSTMTRS };
    TagLevel top(topNames);
    top.scan(text);
    if (!top.hasOpeningTag(OFX))
        return QStringLiteral("The file is not an OFX file: it has no OFX element.");

    static constexpr std::array<std::string_view, 2> statusNames{"CODE", "MESSAGE"};
    TagLevel status(statusNames);
    auto failure = [&](std::string_view aggregate) -> std::optional<QString> {
        status.scan(aggregate);
        const QStringList codes = leafValues(status, 0, source);
        if (codes.isEmpty() || codes.first() == QLatin1String("0"))
            return std::nullopt;
        const QStringList messages = leafValues(status, 1, source);
        const QString code = ImportException::excerpt(codes.first());
        return messages.isEmpty()
                   ? QStringLiteral("code %1").arg(code)
                   : QStringLiteral("code %1: %2").arg(code, ImportException::excerpt(messages.first()));
    };
    for (std::string_view signOn : top.elements(SONRS)) {
        TagLevel inner(std::array<std::string_view, 1>{"STATUS"});
        inner.scan(signOn);
        for (std::string_view aggregate : inner.elements(0))
            if (std::optional<QString> what = failure(aggregate))
                return QStringLiteral("The bank refused the sign-on (%1). The file holds no statement.")
                    .arg(*what);
    }
    for (std::string_view aggregate : top.elements(STATUS))
        if (std::optional<QString> what = failure(aggregate))
            return QStringLiteral("The bank sent an error instead of a statement (%1).").arg(*what);
    if (top.hasOpeningTag(INVSTMTRS))
        return QStringLiteral(
            "The file holds only an investment statement; it has no bank or credit card statement.");
    return QStringLiteral("The file holds no bank or credit card statement.");
}

ActivityDictionary readOFX(std::string_view text, const Source& source) {
    if (text.size() >= UINT32_MAX)
        throw DLParseException(QStringLiteral("The file is too large to be read."));

    ActivityDictionary result;
    result.format = QStringLiteral("ofx");

    static constexpr std::array<std::string_view, 4> topNames{"LANGUAGE", "FI", "STMTRS", "CCSTMTRS"};
    enum { LANGUAGE, FI, STMTRS, CCSTMTRS };
    static constexpr std::array<std::string_view, 2> fiNames{"ORG", "FID"};
    static constexpr std::array<std::string_view, 7> statementNames{
        "ACCTID", "CURDEF", "BANKID", "ACCTTYPE", "BANKTRANLIST", "LEDGERBAL", "AVAILBAL"};
    enum { ACCTID, CURDEF, BANKID, ACCTTYPE, BANKTRANLIST, LEDGERBAL, AVAILBAL };
    static constexpr std::array<std::string_view, 3> listNames{"DTSTART", "DTEND", "STMTTRN"};
    enum { DTSTART, DTEND, STMTTRN };
    static constexpr std::array<std::string_view, 8> lineNames{"DTPOSTED", "TRNAMT", "NAME",   "MEMO",
                                                               "CHECKNUM", "FITID",  "REFNUM", "TRNTYPE"};
    enum { DTPOSTED, TRNAMT, NAME, MEMO, CHECKNUM, FITID, REFNUM, TRNTYPE };

    // One pass finds the tags of every level; each level then takes its aggregate's share.
    std::vector<std::string_view> indexedNames;
    const auto add = [&](const auto& names) {
        indexedNames.insert(indexedNames.end(), names.begin(), names.end());
    };
    add(topNames);
    add(fiNames);
    add(statementNames);
    add(listNames);
    add(lineNames);
    add(kBalanceNames);
    const TagIndex index(text, indexedNames);

    TagLevel top(topNames);
    top.scan(text, index);
    result.LANGUAGE = optionalOne(top, LANGUAGE, source);

    TagLevel fi(fiNames);
    for (std::string_view aggregate : top.elements(FI)) {
        fi.scan(aggregate, index);
        result.FI_ORG = exactlyOne(fi, 0, source);
        result.FI_FID = exactlyOne(fi, 1, source);
    }

    TagLevel statementLevel(statementNames);
    TagLevel listLevel(listNames);
    TagLevel lineLevel(lineNames);
    SharedTexts sharedTimes, sharedNames, sharedMemos, sharedTypes;

    for (const auto& [tag, statement] : top.elements(std::vector<int>{STMTRS, CCSTMTRS})) {
        ActivityAccount account;
        account.aggregateType = tag == STMTRS ? OFXBankAggregateType : OFXCreditCardAggregateType;
        statementLevel.scan(statement, index);
        account.ACCTID = exactlyOne(statementLevel, ACCTID, source);
        account.currency = optionalOne(statementLevel, CURDEF, source);
        account.BANKID = optionalOne(statementLevel, BANKID, source);
        account.ACCTTYPE = optionalOne(statementLevel, ACCTTYPE, source);

        for (std::string_view list : statementLevel.elements(BANKTRANLIST)) {
            listLevel.scan(list, index);
            account.startDate = OFXReader::parseDate(exactlyOne(listLevel, DTSTART, source));
            account.endDate = OFXReader::parseDate(exactlyOne(listLevel, DTEND, source));
            QList<ActivityLine> lines;
            lines.reserve(qsizetype(listLevel.openingTagCount(STMTTRN)));
            listLevel.eachElement(STMTTRN, [&](std::string_view transaction) {
                lineLevel.scan(transaction, index);
                ActivityLine line;
                bool isDay = false;
                line.DTPOSTED = sharedTimes.share(postedText(lineLevel, DTPOSTED, source, isDay));
                const QString amount = exactlyOne(lineLevel, TRNAMT, source);
                if (!isDay)
                    throw DLParseException(QStringLiteral("Could not read the date \"%1\" in DTPOSTED.")
                                               .arg(ImportException::excerpt(*line.DTPOSTED)));
                line.amount = amountOf(amount, "TRNAMT");
                line.name = sharedNames.share(nameText(lineLevel, NAME, source));
                line.memo = sharedMemos.share(nameText(lineLevel, MEMO, source));
                if (std::optional<QString> check = optionalOne(lineLevel, CHECKNUM, source);
                    check && allDigits(*check))
                    line.checkNumber = wholeNumber(*check);
                // Identities, unique to their line: nothing to share.
                line.fitID = optionalText(lineLevel, FITID, source);
                line.referenceNumber = optionalText(lineLevel, REFNUM, source);
                line.transactionType = sharedTypes.share(optionalText(lineLevel, TRNTYPE, source));
                lines.append(std::move(line));
            });
            account.transactions = std::move(lines);
        }

        const Balance ledger = readBalance(exactlyOneAggregate(statementLevel, LEDGERBAL), source, index);
        account.ledgerBalance = ledger.amount;
        account.ledgerBalanceDate = ledger.date;
        for (std::string_view aggregate : statementLevel.elements(AVAILBAL)) {
            const Balance available = readBalance(aggregate, source, index);
            account.availableBalance = available.amount;
            account.availableBalanceDate = available.date;
        }
        result.accounts.append(std::move(account));
    }

    if (result.accounts.isEmpty())
        throw DLParseException(reasonForNoStatement(text, source));
    return result;
}

// The value of "KEY:value" in the header lines of OFX 1.x, before the first "<".
std::optional<QByteArray> headerValue(QByteArrayView header, QByteArrayView key) {
    qsizetype from = 0;
    while (from < header.size()) {
        qsizetype end = header.indexOf('\n', from);
        if (end < 0)
            end = header.size();
        const QByteArray line = header.sliced(from, end - from).toByteArray().trimmed();
        if (line.size() > key.size() && line.startsWith(key.toByteArray() + ':'))
            return line.mid(key.size() + 1).trimmed().toUpper();
        from = end + 1;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> OFXReader::declaredEncoding(QByteArrayView bytes) {
    const qsizetype mark = TextDecoder::byteOrderMarkLength(bytes);
    bytes = bytes.sliced(mark);
    qsizetype headerEnd = bytes.indexOf('<');
    QByteArrayView head = bytes.first(headerEnd < 0 ? std::min<qsizetype>(bytes.size(), 4096) : headerEnd);
    if (headerEnd >= 0 && bytes.sliced(headerEnd).startsWith("<?xml")) {
        // OFX 2.x: the XML declaration names the encoding.
        const qsizetype close = bytes.indexOf("?>", headerEnd);
        const QByteArray declaration =
            bytes.sliced(headerEnd, (close < 0 ? bytes.size() : close) - headerEnd).toByteArray();
        const qsizetype at = declaration.indexOf("encoding=");
        if (at < 0)
            return std::nullopt;
        QByteArray value = declaration.mid(at + 9);
        if (value.isEmpty())
            return std::nullopt;
        const char quote = value[0];
        value = value.mid(1);
        value.truncate(value.indexOf(quote) < 0 ? value.size() : value.indexOf(quote));
        return TextDecoder::canonicalName(QString::fromLatin1(value));
    }
    // OFX 1.x: ENCODING is USASCII or UTF-8; with USASCII, CHARSET names the code page.
    const std::optional<QByteArray> encoding = headerValue(head, "ENCODING");
    if (encoding && (*encoding == "UTF-8" || *encoding == "UTF8"))
        return TextDecoder::UTF8;
    const std::optional<QByteArray> charset = headerValue(head, "CHARSET");
    if (!charset || *charset == "NONE" || charset->isEmpty())
        return std::nullopt;
    bool isNumber = false;
    charset->toInt(&isNumber);
    return TextDecoder::canonicalName(isNumber ? QStringLiteral("windows-") + QString::fromLatin1(*charset)
                                               : QString::fromLatin1(*charset));
}

ActivityDictionary OFXReader::readFileForTransactions(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DLParseEncodingException();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DLParseEncodingException();
    return readData(bytes);
}

ActivityDictionary OFXReader::readData(const QByteArray& bytes) {
    QString markEncoding;
    const qsizetype mark = TextDecoder::byteOrderMarkLength(bytes, &markEncoding);
    std::optional<QString> encoding;
    if (mark > 0) {
        encoding = markEncoding;
    } else {
        encoding = declaredEncoding(bytes);
        // Headers are often copied unchanged from an old template. One that claims UTF-8 for bytes that are
        // not is not believed (decoding them so would replace letters by U+FFFD); and bytes beyond ASCII that
        // form valid UTF-8 are UTF-8 whatever code page the header names, since text in a single-byte code
        // page practically never forms valid multi-byte sequences.
        const bool utf8 = TextDecoder::isValidUtf8(bytes);
        if (encoding == TextDecoder::UTF8 && !utf8)
            encoding.reset();
        else if (encoding && utf8 &&
                 std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return c & 0x80; }))
            encoding = TextDecoder::UTF8;
        if (!encoding)
            encoding = TextDecoder::detectEncoding(bytes).value_or(TextDecoder::Latin1);
    }

    const std::string_view raw(bytes.constData() + mark, size_t(bytes.size() - mark));
    if (*encoding == TextDecoder::UTF8)
        return readOFX(raw, Source{});
    if (const std::optional<std::array<char16_t, 256>> table = TextDecoder::singleByteTable(*encoding))
        return readOFX(raw, Source{&*table});
    std::optional<QString> text = TextDecoder::decode(bytes, *encoding);
    if (!text)
        throw DLParseEncodingException();
    return readTransactions(*text);
}

ActivityDictionary OFXReader::readTransactions(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return readOFX(std::string_view(utf8.constData(), size_t(utf8.size())), Source{});
}

QStringList OFXReader::elements(const QString& tag, const QString& text, int count) {
    const QByteArray utf8 = text.toUtf8();
    const QByteArray name = tag.toUpper().toUtf8();
    TagLevel level(std::array<std::string_view, 1>{std::string_view(name.constData(), size_t(name.size()))});
    level.scan(std::string_view(utf8.constData(), size_t(utf8.size())));
    QStringList values = leafValues(level, 0, Source{});
    if (count != -1 && values.size() != count)
        wrongCount(count, level.name(0), size_t(values.size()));
    return values;
}

QString OFXReader::element(const QString& tag, const QString& text) {
    return elements(tag, text, 1).first();
}

std::optional<QString> OFXReader::optionalElement(const QString& tag, const QString& text) {
    QStringList values = elements(tag, text);
    if (values.size() > 1)
        throw DLParseException(
            QStringLiteral("Expected 0 or 1 %1(s), got %2 instead").arg(tag).arg(values.size()));
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

QList<QPair<QString, QString>> OFXReader::elementsByTags(const QStringList& tags, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> names;
    for (const QString& tag : tags)
        names.append(tag.toUpper().toUtf8());
    std::vector<std::string_view> views;
    std::vector<int> ids;
    for (const QByteArray& name : names) {
        ids.push_back(int(views.size()));
        views.emplace_back(name.constData(), size_t(name.size()));
    }
    TagLevel level(views);
    level.scan(std::string_view(utf8.constData(), size_t(utf8.size())));
    QList<QPair<QString, QString>> result;
    for (const auto& [id, content] : level.elements(ids)) {
        QString value = QString::fromUtf8(content.data(), qsizetype(content.size())).trimmed();
        if (!value.isEmpty())
            result.append({tags[id], value});
    }
    return result;
}

std::optional<Date> OFXReader::parseDate(const QString& text) {
    return dayOfDigits(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()));
}

QString OFXReader::processName(const QString& text) {
    // Most names hold single spaces and no ampersand; only the others go through the patterns.
    if (isPlainName(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()),
                    [](char16_t c) { return QChar::isSpace(c); }))
        return text;
    static const ReaderPattern space(QStringLiteral("\\s+"));
    static const ReaderPattern ampersand(QStringLiteral("(?i)&(amp;)+"));
    return ampersand.replaceAll(space.replaceAll(text, QStringLiteral(" ")), QStringLiteral("&"));
}
