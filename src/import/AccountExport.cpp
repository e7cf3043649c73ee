/*
 * Writes an account as CSV or QIF text, saves such text to a file, and recognises it when it is
 * read back, to learn its date order. The recognisers mirror the writers: one compares with the
 * header constant the CSV export uses, the other walks the records in the order the QIF export
 * emits them. A change to a written layout therefore has to be made on both sides, or the
 * program's own files are no longer known.
 */
#include "import/AccountExport.h"

#include "import/SpreadsheetText.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "model/helpers/StringExtensions.h"

#include <QSaveFile>

namespace {

QString dayText(const Date& day, const QString& pattern) {
    return day.toQDate().toString(pattern);
}

QString categoryName(const CategoryDL* category) {
    return category == nullptr ? QString() : category->name();
}

// A QIF record is read line by line: a line break inside a value would start a bogus field.
QString qifValue(QString text) {
    // The pair goes first so that it becomes one space; replacing the single characters first
    // would leave two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

const QString kCSVHeader = QStringLiteral("Date,Title,Category,Note,Amount");
const QString kOpeningBalance = QStringLiteral("Opening Balance");

QString qifDay(const Date& day) {
    return dayText(day, QStringLiteral("dd/MM/yyyy"));
}

bool isAsciiDigits(QStringView text) {
    // all_of is true for an empty range, so emptiness is refused separately; the explicit range
    // keeps out the digits of other scripts.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "dd/MM/yyyy", as the export writes its days.
bool isExportedDay(QStringView text) {
    // The length is tested first, which keeps the indexes and slices below within the text. Only
    // the shape is checked, not whether such a day exists.
    return text.size() == 10 && text[2] == u'/' && text[5] == u'/' && isAsciiDigits(text.sliced(0, 2)) &&
           isAsciiDigits(text.sliced(3, 2)) && isAsciiDigits(text.sliced(6, 4));
}

// A plain decimal as Decimal::toString writes it: no grouping, no trailing fraction zeros.
bool isExportedAmount(QStringView text) {
    if (text.startsWith(u'-'))
        text = text.sliced(1);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return isAsciiDigits(text);
    const QStringView fraction = text.sliced(point + 1);
    // Digits are required on both sides of the point: "12.5" passes, while "12.50", ".5" and "5."
    // do not.
    return isAsciiDigits(text.sliced(0, point)) && isAsciiDigits(fraction) && !fraction.endsWith(u'0');
}

} // namespace

QString AccountExport::csvEscapedString(const QString& text) {
    if (text.isEmpty())
        return QString(QLatin1String(""));
    // The order counts: the text is defused while still bare, so an added apostrophe lands inside
    // the quotes, and inner quotes are doubled before the outer ones are added. A text a"b that
    // needs no defusing becomes "a""b".
    QString escaped = SpreadsheetText::defused(text);
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString AccountExport::stringForTransaction(const Transaction& transaction, const PlainSplit& split) {
    // The values go into a single arg call, which fills the places in one pass; with chained calls
    // a title containing "%3" would be taken for a place.
    return QStringLiteral("%1,%2,%3,%4,%5\n")
        .arg(dayText(transaction.date(), QStringLiteral("MM/dd/yyyy")), csvEscapedString(transaction.title()),
             csvEscapedString(categoryName(split.category())),
             csvEscapedString(isPresent_dl(transaction.notes()) ? transaction.notes() : QString()),
             split.amount().toString());
}

QString AccountExport::exportTransactionsToCSV(const Account& account) {
    QString text = kCSVHeader + QLatin1Char('\n');
    // A transaction with three splits gives three lines that repeat its date, title and notes,
    // each with the amount of its own split.
    for (const Transaction* transaction : account.orderedTransactions())
        for (const PlainSplit& split : transaction->splits())
            text += stringForTransaction(*transaction, split);
    return text;
}

QString AccountExport::exportTransactionsToQIF(const Account& account) {
    QString text = QStringLiteral("!Type:Bank\n");
    const Decimal startBalance = account.startBalance();
    const std::optional<Date> startDay = account.effectiveStartBalanceDate();
    // Left out when the balance is zero or has no day. The record has the same D, T, P, C*, L
    // shape as an ordinary one, so dateOrderOfExportedQIF needs no special case for it.
    if (!startBalance.isZero() && startDay)
        text +=
            QStringLiteral("D%1\nT%2\nP%3\nC*\nL[%4]\n^\n")
                .arg(qifDay(*startDay), startBalance.toString(), kOpeningBalance, qifValue(account.name()));
    for (const Transaction* transaction : account.orderedTransactions()) {
        text += QLatin1Char('D') + qifDay(transaction->date()) + QLatin1Char('\n');
        text += QLatin1Char('T') + transaction->amount().toString() + QLatin1Char('\n');
        text += QLatin1Char('P') + qifValue(transaction->title()) + QLatin1Char('\n');
        if (!transaction->isPending())
            text += QLatin1String("C*\n");
        const QList<PlainSplit> parts = transaction->splits();
        // A single split becomes an L line, or nothing when it has no category; several become
        // pairs of S and $ lines. dateOrderOfExportedQIF relies on this when it refuses a lone
        // pair.
        if (parts.size() == 1) {
            if (parts.first().category() != nullptr)
                text += QLatin1Char('L') + qifValue(parts.first().category()->name()) + QLatin1Char('\n');
        } else {
            for (const PlainSplit& part : parts) {
                text += QLatin1Char('S') + qifValue(categoryName(part.category())) + QLatin1Char('\n');
                text += QLatin1Char('$') + part.amount().toString() + QLatin1Char('\n');
            }
        }
        if (isPresent_dl(transaction->notes()))
            text += QLatin1Char('M') + qifValue(transaction->notes()) + QLatin1Char('\n');
        text += QLatin1String("^\n");
    }
    return text;
}

bool AccountExport::writeToFile(const QString& text, const QString& path, Error* error) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // Each step runs only if the one before succeeded, so commit, which replaces the file at path,
    // is not reached after a partial write.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        // The message is taken before cancelWriting, which sets an error text of its own.
        if (error != nullptr)
            *error = Error::make(
                DLFileErrorDomain, 256,
                QStringLiteral("The file \"%1\" could not be written: %2").arg(path, file.errorString()));
        file.cancelWriting();
    }
    return written;
}

std::optional<DateOrder> AccountExport::dateOrderOfExportedCSV(const QStringList& firstRow) {
    if (firstRow.join(QLatin1Char(',')) == kCSVHeader)
        return DateOrder::MDY;
    return std::nullopt;
}

std::optional<DateOrder> AccountExport::dateOrderOfExportedQIF(const QString& text) {
    // Read line by line, so a file of another program is left at its first line that differs.
    qsizetype position = 0;
    // The line being looked at, as a view into text without its line feed; unset once the text is
    // used up. A line feed at the very end does not produce an extra empty line.
    std::optional<QStringView> current;
    auto advance = [&] {
        current.reset();
        if (position >= text.size())
            return;
        qsizetype end = text.indexOf(QLatin1Char('\n'), position);
        if (end < 0)
            end = text.size();
        current = QStringView(text).sliced(position, end - position);
        position = end + 1;
    };
    advance();
    // An unset line differs from any text, so empty input ends here too. A carriage return is kept
    // in the view, so a file with CRLF line ends does not match.
    if (current != u"!Type:Bank")
        return std::nullopt;
    advance();
    // Moves on only when the line begins with the code; otherwise the line stays for the next
    // test, which is how optional lines are skipped. An empty value, such as an untitled P line,
    // still counts as found.
    auto next = [&](QChar code) -> std::optional<QStringView> {
        if (!current || !current->startsWith(code))
            return std::nullopt;
        const QStringView value = current->sliced(1);
        advance();
        return value;
    };
    // Banks and other programs write every amount with its cents; this export drops trailing zeros, so
    // one amount written with fewer than two decimals ("-3", "12.5") tells it from them.
    bool shortAmount = false;
    auto isAmount = [&shortAmount](QStringView text) {
        if (!isExportedAmount(text))
            return false;
        const qsizetype point = text.indexOf(u'.');
        // Once set it stays set. For "12.5" the sum is 4 - 2 - 1 = 1 decimal, which sets it;
        // "12.34" gives 2 and does not.
        shortAmount = shortAmount || point < 0 || text.size() - point - 1 < 2;
        return true;
    };
    // One record: D, T, P, an optional C*, then an L line or two or more S and $ pairs or neither, an
    // optional M, and ^.
    while (current) {
        const std::optional<QStringView> day = next(u'D');
        const std::optional<QStringView> amount = day ? next(u'T') : std::nullopt;
        if (!day || !isExportedDay(*day) || !amount || !isAmount(*amount) || !next(u'P'))
            return std::nullopt;
        if (current == u"C*")
            advance();
        if (!next(u'L')) {
            int splits = 0;
            while (next(u'S')) {
                const std::optional<QStringView> part = next(u'$');
                if (!part || !isAmount(*part))
                    return std::nullopt;
                ++splits;
            }
            // The export writes one split as an L line, so a single pair comes from elsewhere; no
            // pair at all is an uncategorised transaction.
            if (splits == 1)
                return std::nullopt;
        }
        next(u'M');
        // Also refuses a record cut off by the end of the text, as the unset line does not equal
        // "^".
        if (current != u"^")
            return std::nullopt;
        advance();
    }
    // A header without records has no amount to judge by and gives nothing.
    return shortAmount ? std::optional(DateOrder::DMY) : std::nullopt;
}
