#include "import/QIFReader.h"

#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "platform/foundation/Assert.h"
#include "platform/text/IcuRegex.h"
#include "platform/text/TextDecoder.h"

#include <QHash>

namespace {

IcuRegex compiled(const QString& text) {
    std::optional<IcuRegex> regex = IcuRegex::compile(text);
    DL_ASSERT(regex.has_value(), "a QIF pattern does not compile");
    return std::move(*regex);
}

// Compiled once and shared by every thread that reads QIF (the background import has one of its own).
struct Patterns {
    IcuRegex record = compiled(QStringLiteral("(?ms)^.*?^\\^\\s*$"));
    IcuRegex splitGroup = compiled(QStringLiteral("(?m)(^S.*$\\s{0,2}+)(^E.*$\\s{0,2}+)?(^\\$.*$\\s{0,2}+)"));
    IcuRegex accountBlock =
        compiled(QStringLiteral("(?m)(^!Account\\s*$\\s{0,2}+)(^[^!].*$\\s{0,2}+)+"
                                "(^!(Type|TYPE):(Bank|Cash|CCard|Oth A|Oth L)\\s*$\\s{0,2}+)"));
    IcuRegex nextHeader = compiled(QStringLiteral("(?m)(^!)"));
    IcuRegex leadingHeader = compiled(
        QStringLiteral("(?m)(^\\s*$\\s{0,2}+)*(^!Type:(Bank|Cash|CCard|Oth A|Oth L)\\s*$\\s{0,2}?)"));
    IcuRegex headerKind = compiled(QStringLiteral("!Type:(Bank|Cash|CCard|Oth A|Oth L)"));
    IcuRegex accountLine = compiled(QStringLiteral("(?m)^!Account\\s*$"));
    IcuRegex digits = compiled(QStringLiteral("^\\d+$"));
    IcuRegex cleared = compiled(QStringLiteral("^[\\*cXR]$"));
    IcuRegex whiteSpace = compiled(QStringLiteral("\\s+"));
};

const Patterns& patterns() {
    static const Patterns shared;
    return shared;
}

// The pattern of the line that starts with a field's code; its first group is the field's value.
IcuRegex fieldPatternFor(const QString& code) {
    const QString escaped =
        (code == QLatin1String("$") || code == QLatin1String("/")) ? QLatin1Char('\\') + code : code;
    return compiled(QStringLiteral("(?m)^%1(.*)$").arg(escaped));
}

// The codes the reader asks for are compiled once; any other code is compiled when asked for.
const IcuRegex* knownFieldPattern(const QString& code) {
    static const QHash<QString, IcuRegex> known = [] {
        QHash<QString, IcuRegex> table;
        for (const char* code : {"D", "T", "P", "M", "N", "C", "L", "S", "E", "$", "B"})
            table.insert(QString::fromLatin1(code), fieldPatternFor(QString::fromLatin1(code)));
        return table;
    }();
    const auto found = known.constFind(code);
    return found == known.constEnd() ? nullptr : &*found;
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
    QStringList found;
    for (const IcuRegex::Match& match : patterns().record.allMatches(text))
        found.append(match.group(0));
    if (count != -1 && found.size() != count)
        throw QIFParseError(
            QStringLiteral("Expected %1 records, but got %2:\n%3").arg(count).arg(found.size()).arg(text));
    return found;
}

std::optional<QString> QIFReader::field(const QString& code, const QString& record) {
    const IcuRegex* known = knownFieldPattern(code);
    const std::optional<IcuRegex::Match> match =
        known ? known->firstMatch(record) : fieldPatternFor(code).firstMatch(record);
    if (!match)
        return std::nullopt;
    const QString value = match->group(1);
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

QStringList QIFReader::splits(const QString& record) {
    QStringList groups;
    for (const IcuRegex::Match& match : patterns().splitGroup.allMatches(record))
        groups.append(match.group(0));
    return groups;
}

void QIFReader::writeSplitsInRecord(const QString& record, AccountLine& line) {
    line.splits.clear();
    const QStringList groups = splits(record);
    if (groups.size() < 2) {
        // A single split group says no more than the line itself.
        line.splits.append(SplitRecord{field(QStringLiteral("L"), record), line.amount, std::nullopt});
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

ActivityDictionary QIFReader::parseFileForTransactions(const QString& path) {
    // Banks rarely mark their encoding; what cannot be placed is read as Windows-1252 rather than
    // dropped, which would report an empty file as an import of no transactions.
    std::optional<TextDecoder::Decoded> decoded = TextDecoder::readFile(path, TextDecoder::Windows1252);
    if (!decoded)
        throw DLParseEncodingException();
    return parseForTransactions(decoded->text);
}

ActivityDictionary QIFReader::parseForTransactions(const QString& input) {
    const QString text = TextDecoder::normalizeLineEnds(input);
    ActivityDictionary result;
    result.format = QStringLiteral("qif");
    ActivityAccount account;
    QList<ActivityLine>& lines = account.lines();
    for (const QString& record : records(text)) {
        ActivityLine line;
        line.dateString = field(QStringLiteral("D"), record);
        if (!line.dateString)
            throw DLParseException(QStringLiteral("Missing date in record."));
        line.amount = AmountParser::readAmount(field(QStringLiteral("T"), record));
        if (std::optional<QString> payee = field(QStringLiteral("P"), record))
            line.name = processName(*payee);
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

QList<AccountDictionary> QIFReader::parseAccountsFileFromApp(const QString& path) {
    return parse(readAppFile(path));
}

QList<AccountDictionary> QIFReader::parse(const QString& input) {
    QString remaining = TextDecoder::normalizeLineEnds(input);
    QList<AccountDictionary> result;
    while (true) {
        const std::optional<IcuRegex::Match> block = patterns().accountBlock.firstMatch(remaining);
        if (!block)
            return result;
        const QString blockText = block->group(0);
        remaining.remove(0, block->end);

        const QString accountRecord = records(blockText, 1).first();
        AccountDictionary account;
        account.name = field(QStringLiteral("N"), accountRecord);
        account.type = field(QStringLiteral("T"), accountRecord);
        if (std::optional<QString> balance = field(QStringLiteral("B"), accountRecord))
            account.balance = AmountParser::readAmount(balance);

        const std::optional<IcuRegex::Match> next = patterns().nextHeader.firstMatch(remaining);
        const qsizetype end = next ? next->start : remaining.size();
        const QString transactionText = remaining.left(end);
        remaining.remove(0, end);
        for (const QString& record : records(transactionText))
            account.transactions.append(appLine(record));
        result.append(std::move(account));
    }
}

AccountDictionary QIFReader::parseTransactionsOnlyFileFromApp(const QString& path) {
    return parseTransactionsOnlyStringFromApp(readAppFile(path));
}

AccountDictionary QIFReader::parseTransactionsOnlyStringFromApp(const QString& input) {
    const QString text = TextDecoder::normalizeLineEnds(input);
    const std::optional<IcuRegex::Match> header = patterns().leadingHeader.firstMatch(text);
    if (!header || header->start != 0)
        throw QIFParseError(QStringLiteral("Header line not found"));
    const QString headerText = header->group(0);
    AccountDictionary account;
    if (const std::optional<IcuRegex::Match> kind = patterns().headerKind.firstMatch(headerText))
        account.type = kind->group(1);
    for (const QString& record : records(text.mid(header->end)))
        account.transactions.append(appLine(record));
    return account;
}

bool QIFReader::fileContainsOnlyTransactions(const QString& path) {
    return stringContainsOnlyTransactions(readAppFile(path));
}

bool QIFReader::stringContainsOnlyTransactions(const QString& text) {
    return !patterns().accountLine.contains(TextDecoder::normalizeLineEnds(text));
}
