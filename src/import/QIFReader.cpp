#include "import/QIFReader.h"

#include "import/AccountExport.h"
#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "import/ReaderPattern.h"
#include "platform/text/TextDecoder.h"

#include <QHash>

namespace {

// Compiled once and shared by every thread that reads QIF (the background import has one of its own).
// Records, headers and account blocks are found by the line scanner below, in one pass over the text.
struct Patterns {
    ReaderPattern splitGroup{QStringLiteral("(?m)(^S.*$\\s{0,2}+)(^E.*$\\s{0,2}+)?(^\\$.*$\\s{0,2}+)")};
    ReaderPattern digits{QStringLiteral("^\\d+$")};
    ReaderPattern cleared{QStringLiteral("^[\\*cXR]$")};
    ReaderPattern whiteSpace{QStringLiteral("\\s+")};
};

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

// The pattern of the line that starts with a field's code; its first group is the field's value.
ReaderPattern fieldPatternFor(const QString& code) {
    const QString escaped =
        (code == QLatin1String("$") || code == QLatin1String("/")) ? QLatin1Char('\\') + code : code;
    return ReaderPattern(QStringLiteral("(?m)^%1(.*)$").arg(escaped));
}

// The codes the reader asks for, found by the line scanner; any other code is compiled when asked for.
bool isKnownFieldCode(const QString& code) {
    return code.size() == 1 && QStringView(u"DTPMNCLSE$B").contains(code[0]);
}

// The characters that end a line, as the field patterns' "^" and "$" see them.
bool isLineEnd(QChar c) {
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x000B:
    case 0x000C:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// One line of a text: its characters from `start` to `end` (before its line end), and where the next
// line starts (always past `start` when `start` is inside the text).
struct Line {
    qsizetype start = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

Line lineAt(QStringView text, qsizetype start) {
    Line line{start, start, start};
    while (line.end < text.size() && !isLineEnd(text[line.end]))
        ++line.end;
    line.next = line.end;
    if (line.next < text.size()) {
        const bool crlf = text[line.next] == QLatin1Char('\r') && line.next + 1 < text.size() &&
                          text[line.next + 1] == QLatin1Char('\n');
        line.next += crlf ? 2 : 1;
    }
    return line;
}

// The first line of `text` that starts with `code`, as "(?m)^" followed by the code finds it.
std::optional<Line> firstLineStartingWith(QStringView text, QChar code) {
    for (qsizetype at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        if (line.end > line.start && text[line.start] == code)
            return line;
        at = line.next;
    }
    return std::nullopt;
}

bool isBlank(QStringView text) {
    for (QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// A line that holds `word` and, after it, white space only.
bool lineIs(QStringView text, const Line& line, QLatin1StringView word) {
    const QStringView content = text.sliced(line.start, line.end - line.start);
    return content.startsWith(word) && isBlank(content.sliced(word.size()));
}

// The kind a "!Type:" header line names ("!TYPE:" too when `upperCaseToo`), or nothing.
std::optional<QString> headerKind(QStringView text, const Line& line, bool upperCaseToo) {
    const QStringView content = text.sliced(line.start, line.end - line.start);
    if (!content.startsWith(QLatin1StringView("!Type:")) &&
        !(upperCaseToo && content.startsWith(QLatin1StringView("!TYPE:"))))
        return std::nullopt;
    for (const char* kind : {"Bank", "Cash", "CCard", "Oth A", "Oth L"}) {
        const QLatin1StringView name(kind);
        const QStringView rest = content.sliced(6);
        if (rest.startsWith(name) && isBlank(rest.sliced(name.size())))
            return name.toString();
    }
    return std::nullopt;
}

// A record that holds no field: only blank lines, header lines and its "^".
bool isEmptyRecord(QStringView record) {
    for (qsizetype at = 0; at < record.size();) {
        const Line line = lineAt(record, at);
        const QStringView content = record.sliced(line.start, line.end - line.start);
        if (!isBlank(content) && !content.startsWith(QLatin1Char('!')) &&
            !content.startsWith(QLatin1Char('^')))
            return false;
        at = line.next;
    }
    return true;
}

std::optional<int64_t> wholeNumber(const QString& digits) {
    int64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.digitValue();
        if (digit < 0 || value > (INT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QStringList QIFReader::records(const QString& text, int count) {
    // One pass over the lines: a record runs from where the last one ended to the end of its "^" line.
    QStringList found;
    qsizetype recordStart = 0;
    for (qsizetype at = 0; at < text.size();) {
        const Line line = lineAt(text, at);
        if (text[line.start] == QLatin1Char('^') &&
            isBlank(QStringView(text).sliced(line.start + 1, line.end - line.start - 1))) {
            const QStringView record = QStringView(text).sliced(recordStart, line.end - recordStart);
            if (!isEmptyRecord(record))
                found.append(record.toString());
            recordStart = line.next;
        }
        at = line.next;
    }
    if (count != -1 && found.size() != count)
        throw QIFParseError(QStringLiteral("Expected %1 records, but got %2:\n%3")
                                .arg(count)
                                .arg(found.size())
                                .arg(ImportException::excerpt(text.trimmed())));
    return found;
}

std::optional<QString> QIFReader::field(const QString& code, const QString& record) {
    std::optional<QString> value;
    if (isKnownFieldCode(code)) {
        // The same line as the code's pattern finds, at a fraction of its cost per field.
        if (const std::optional<Line> line = firstLineStartingWith(record, code[0]))
            value = record.sliced(line->start + 1, line->end - line->start - 1);
    } else if (const std::optional<IcuRegex::Match> match = fieldPatternFor(code).firstMatch(record)) {
        value = match->group(1);
    }
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

QStringList QIFReader::splits(const QString& record) {
    QStringList groups;
    // Every group starts with an "S" line; most records have none and are spared the expression.
    if (!firstLineStartingWith(record, u'S'))
        return groups;
    for (const IcuRegex::Match& match : patterns().splitGroup.allMatches(record))
        groups.append(match.group(0));
    return groups;
}

void QIFReader::writeSplitsInRecord(const QString& record, AccountLine& line) {
    line.splits.clear();
    const QStringList groups = splits(record);
    if (groups.size() < 2) {
        // A single split group says no more than the line itself, but it may be the only place that
        // names the category (GnuCash writes an "S" line and no "L" line).
        std::optional<QString> category = field(QStringLiteral("L"), record);
        if ((!category || category->trimmed().isEmpty()) && !groups.isEmpty())
            category = field(QStringLiteral("S"), groups.first());
        line.splits.append(SplitRecord{category, line.amount, std::nullopt});
        return;
    }
    for (const QString& group : groups) {
        SplitRecord split;
        split.category = field(QStringLiteral("S"), group);
        split.memo = field(QStringLiteral("E"), group);
        split.amount = AmountParser::readAmount(field(QStringLiteral("$"), group));
        line.splits.append(std::move(split));
    }
}

template <typename Line>
void QIFReader::setCheckNumberAndPendingFlagForTransaction(Line& line, const QString& record) {
    const std::optional<QString> number = field(QStringLiteral("N"), record);
    if (number && patterns().digits.contains(*number))
        line.checkNumber = wholeNumber(*number);
    const std::optional<QString> cleared = field(QStringLiteral("C"), record);
    line.isPending = !(cleared && patterns().cleared.contains(*cleared));
    // Some banks write the check number in the cleared-status field.
    if (cleared && !line.checkNumber && patterns().digits.contains(*cleared))
        line.checkNumber = wholeNumber(*cleared);
}

template void QIFReader::setCheckNumberAndPendingFlagForTransaction<ActivityLine>(ActivityLine&,
                                                                                  const QString&);
template void QIFReader::setCheckNumberAndPendingFlagForTransaction<AccountLine>(AccountLine&,
                                                                                 const QString&);

QString QIFReader::processName(const QString& text) {
    return patterns().whiteSpace.replaceAll(text, QStringLiteral(" "));
}

ActivityDictionary QIFReader::parseFileForTransactions(const QString& path, int currencyDecimals) {
    // Banks rarely mark their encoding; what cannot be placed is read as Windows-1252 rather than
    // dropped, which would report an empty file as an import of no transactions.
    std::optional<TextDecoder::Decoded> decoded = TextDecoder::readFile(path, TextDecoder::Windows1252);
    if (!decoded)
        throw DLParseEncodingException();
    return parseForTransactions(decoded->text, currencyDecimals);
}

ActivityDictionary QIFReader::parseForTransactions(const QString& input, int currencyDecimals) {
    const QString text = TextDecoder::normalizeLineEnds(input);
    ActivityDictionary result;
    result.format = QStringLiteral("qif");
    ActivityAccount account;
    QList<ActivityLine>& lines = account.lines();
    const QStringList all = records(text);
    QStringList amounts;
    amounts.reserve(all.size());
    for (const QString& record : all)
        if (std::optional<QString> amount = field(QStringLiteral("T"), record))
            amounts.append(*amount);
    const AmountParser::Convention convention = AmountParser::readingForColumn(amounts, currencyDecimals);
    result.exportDateOrder = AccountExport::dateOrderOfExportedQIF(text);
    for (const QString& record : all) {
        ActivityLine line;
        line.dateString = field(QStringLiteral("D"), record);
        if (!line.dateString)
            throw DLParseException(QStringLiteral("Missing date in record."));
        line.amount = AmountParser::readAmount(field(QStringLiteral("T"), record), convention);
        if (result.exportDateOrder && lines.isEmpty() && !result.exportStartBalance &&
            field(QStringLiteral("P"), record) == QStringLiteral("Opening Balance") &&
            field(QStringLiteral("L"), record).value_or(QString()).startsWith(QLatin1Char('['))) {
            result.exportStartBalance = line.amount;
            result.exportStartBalanceDate = *line.dateString;
            continue;
        }
        if (std::optional<QString> payee = field(QStringLiteral("P"), record))
            line.name = processName(*payee);
        else if (result.exportDateOrder)
            line.name = QStringLiteral(""); // a transaction the person left without a title
        if (field(QStringLiteral("L"), record) || !splits(record).isEmpty())
            ++result.linesWithCategoriesNotRead;
        if (std::optional<QString> memo = field(QStringLiteral("M"), record))
            line.memo = processName(*memo);
        setCheckNumberAndPendingFlagForTransaction(line, record);
        lines.append(std::move(line));
    }
    result.accounts.append(std::move(account));
    return result;
}

QString QIFReader::readAppFile(const QString& path) {
    std::optional<TextDecoder::Decoded> decoded = TextDecoder::readFile(path, TextDecoder::Latin1);
    if (!decoded)
        throw DLParseEncodingException();
    return decoded->text;
}

AccountLine QIFReader::appLine(const QString& record) {
    AccountLine line;
    line.dateString = field(QStringLiteral("D"), record);
    line.payee = field(QStringLiteral("P"), record);
    line.amount = AmountParser::readAmount(field(QStringLiteral("T"), record));
    line.memo = field(QStringLiteral("M"), record);
    setCheckNumberAndPendingFlagForTransaction(line, record);
    writeSplitsInRecord(record, line);
    return line;
}

QList<AccountDictionary> QIFReader::parseAccountsFileFromApp(const QString& path,
                                                             const RecordHook& eachRecord) {
    return parse(readAppFile(path), eachRecord);
}

QList<AccountDictionary> QIFReader::parse(const QString& input, const RecordHook& eachRecord) {
    const QString text = TextDecoder::normalizeLineEnds(input);
    QList<AccountDictionary> result;
    qsizetype at = 0;
    while (true) {
        // An account block: an "!Account" line, at least one line not starting with "!", and the "!Type:"
        // header of its transactions. Anything before the block goes with it.
        qsizetype blockStart = -1;
        qsizetype blockEnd = -1;
        while (at < text.size() && blockEnd < 0) {
            const Line line = lineAt(text, at);
            at = line.next;
            if (!lineIs(text, line, QLatin1StringView("!Account")))
                continue;
            qsizetype blockLines = 0;
            while (at < text.size() && text[at] != QLatin1Char('!')) {
                ++blockLines;
                const Line inner = lineAt(text, at);
                at = inner.next;
            }
            if (at >= text.size() || blockLines == 0)
                continue;
            const Line header = lineAt(text, at);
            if (headerKind(text, header, true)) {
                blockStart = line.start;
                blockEnd = header.next;
            }
        }
        if (blockEnd < 0)
            return result;

        const QString accountRecord = records(text.sliced(blockStart, blockEnd - blockStart), 1).first();
        AccountDictionary account;
        account.name = field(QStringLiteral("N"), accountRecord);
        account.type = field(QStringLiteral("T"), accountRecord);
        if (std::optional<QString> balance = field(QStringLiteral("B"), accountRecord))
            account.balance = AmountParser::readAmount(balance);

        // The account's transactions run to the next line that starts with "!".
        at = blockEnd;
        while (at < text.size() && text[at] != QLatin1Char('!')) {
            const Line line = lineAt(text, at);
            at = line.next;
        }
        for (const QString& record : records(text.sliced(blockEnd, at - blockEnd))) {
            if (eachRecord)
                eachRecord();
            account.transactions.append(appLine(record));
        }
        result.append(std::move(account));
    }
}

AccountDictionary QIFReader::parseTransactionsOnlyFileFromApp(const QString& path,
                                                              const RecordHook& eachRecord) {
    return parseTransactionsOnlyStringFromApp(readAppFile(path), eachRecord);
}

AccountDictionary QIFReader::parseTransactionsOnlyStringFromApp(const QString& input,
                                                                const RecordHook& eachRecord) {
    const QString text = TextDecoder::normalizeLineEnds(input);
    // Blank lines, then the header line.
    Line line = lineAt(text, 0);
    while (line.next < text.size() && isBlank(QStringView(text).sliced(line.start, line.end - line.start)))
        line = lineAt(text, line.next);
    const std::optional<QString> kind = headerKind(text, line, false);
    if (!kind)
        throw QIFParseError(QStringLiteral("Header line not found"));
    AccountDictionary account;
    account.type = kind;
    account.exportDateOrder = AccountExport::dateOrderOfExportedQIF(text);
    for (const QString& record : records(text.sliced(line.next))) {
        if (eachRecord)
            eachRecord();
        account.transactions.append(appLine(record));
    }
    return account;
}

bool QIFReader::fileContainsOnlyTransactions(const QString& path) {
    return stringContainsOnlyTransactions(readAppFile(path));
}

bool QIFReader::stringContainsOnlyTransactions(const QString& text) {
    const QString lines = TextDecoder::normalizeLineEnds(text);
    for (qsizetype at = 0; at < lines.size();) {
        const Line line = lineAt(lines, at);
        if (lineIs(lines, line, QLatin1StringView("!Account")))
            return false;
        at = line.next;
    }
    return true;
}
