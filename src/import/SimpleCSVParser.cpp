#include "import/SimpleCSVParser.h"

#include "import/ImportException.h"
#include "platform/foundation/Assert.h"
#include "platform/text/TextDecoder.h"

namespace {
bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}
} // namespace

QChar SimpleCSVParser::detectDelimiter(const QString& text) {
    // The first line is the first that is not blank: some banks write empty lines before the header.
    qsizetype first = 0;
    for (qsizetype i = 0; i < text.size() && text[i].isSpace(); ++i)
        if (isLineBreak(text[i]))
            first = i + 1;
    // Until a delimiter is known the line holds one field, so only a quote at its very start opens a
    // quoted part, inside which nothing is a delimiter.
    qsizetype i = first;
    if (QStringView(text).sliced(first).startsWith(QLatin1Char('"'))) {
        for (i = first + 1; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        }
    }
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c))
            break;
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\t'))
            return c;
    }
    return QChar();
}

CSVRows SimpleCSVParser::tokenize(const QString& text) {
    const QChar delimiter = detectDelimiter(text);
    const bool splits = !delimiter.isNull();
    CSVRows rows;
    QStringList row;
    QString field;
    qsizetype line = 1;
    const qsizetype size = text.size();
    qsizetype i = 0;
    bool rowOpen = false;

    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    auto endRow = [&] {
        endField();
        rows.append(std::move(row));
        row = QStringList();
        rowOpen = false;
    };
    // Steps over one line break at i (CR LF counts as one) and counts it.
    auto skipLineBreak = [&] {
        if (text[i] == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        ++i;
        ++line;
    };

    while (i < size) {
        rowOpen = true;
        if (text[i] == QLatin1Char('"')) {
            // A quoted field, up to the quote not followed by another.
            const qsizetype openedOnLine = line;
            ++i;
            bool closed = false;
            while (i < size) {
                const QChar c = text[i];
                if (c == QLatin1Char('"')) {
                    if (i + 1 < size && text[i + 1] == QLatin1Char('"')) {
                        field.append(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (isLineBreak(c)) {
                    const qsizetype from = i;
                    skipLineBreak();
                    field.append(QStringView(text).sliced(from, i - from));
                    continue;
                }
                field.append(c);
                ++i;
            }
            if (!closed)
                throw DLParseException(
                    QStringLiteral("Line %1 opens a quoted field that is never closed.").arg(openedOnLine));
        }
        // The rest of the field (all of an unquoted one): text up to the delimiter or the line end.
        const qsizetype start = i;
        while (i < size && !isLineBreak(text[i]) && !(splits && text[i] == delimiter))
            ++i;
        field.append(QStringView(text).sliced(start, i - start));
        if (i >= size)
            break;
        if (isLineBreak(text[i])) {
            skipLineBreak();
            endRow();
        } else {
            ++i;
            endField();
        }
    }
    if (rowOpen)
        endRow();
    return rows;
}

std::optional<CSVRows> SimpleCSVParser::parseText(const QString& text) {
    CSVRows rows;
    for (QStringList& row : tokenize(text))
        if (!std::all_of(row.cbegin(), row.cend(), isBlank))
            rows.append(std::move(row));
    if (rows.isEmpty())
        return std::nullopt;

    qsizetype width = 0;
    for (const QStringList& row : rows)
        width = std::max(width, numberOfColumnsIn(row));
    for (QStringList& row : rows) {
        // A longer row is longer by its blank last text only (a delimiter at the end of the line).
        if (row.size() > width)
            row.removeLast();
        while (row.size() < width)
            row.append(QString());
        DL_ASSERT(row.size() == width, "Expect row count to equal maxNumberOfColumns");
    }
    return rows;
}

std::optional<CSVRows> SimpleCSVParser::parseFile(const QString& path) {
    std::optional<TextDecoder::Decoded> decoded = TextDecoder::readFile(path, TextDecoder::Latin1);
    if (!decoded)
        return std::nullopt;
    return parseText(decoded->text);
}

qsizetype SimpleCSVParser::numberOfColumnsIn(const QStringList& row) {
    if (!row.isEmpty() && isBlank(row.last()))
        return row.size() - 1;
    return row.size();
}

bool SimpleCSVParser::allRowsHaveSameNumberOfColumns(const CSVRows& rows) {
    for (const QStringList& row : rows)
        if (row.size() != rows.first().size())
            return false;
    return true;
}
