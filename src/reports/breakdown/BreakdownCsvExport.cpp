/*
 * Builds the report's two CSV texts in memory and, as a separate step, puts a finished text on
 * disk. The builders send names, payees and notes through csvEscapedString and amounts through
 * amountText. saveWithPanel gets a text and a name the caller has already made, asks for the path,
 * and shows the error that writeFile hands back.
 */
#include "reports/breakdown/BreakdownCsvExport.h"

#include "import/SpreadsheetText.h"
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Transaction.h"
#include "reports/breakdown/PieController.h"
#include "widgets/Alerts.h"
#include "widgets/FileDialogs.h"

#include <QSaveFile>

namespace {
QString amountText(const Decimal& amount) {
    return QStringLiteral("$") + amount.toString();
}
} // namespace

QString BreakdownCsvExport::csvEscapedString(const QString& text, bool alwaysQuote) {
    if (text.isEmpty() && !alwaysQuote)
        return QString();
    // Defusing looks at the first character, so it has to run before the outer quotes go on. For
    // example, =A "b" becomes "'=A ""b""".
    QString field = SpreadsheetText::defused(text);
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("\"") + field + QStringLiteral("\"");
}

QString BreakdownCsvExport::categoryCsv(const BreakdownTable& side, bool isIncome, ObjectContext& context) {
    QString text = kCategoryHeader + u'\n';
    // With alwaysQuote an empty name still gives a quoted field, "", rather than a bare gap before
    // the comma.
    for (const BreakdownEntry& entry : PieController::sortedBreakdown(side, isIncome, context))
        text += csvEscapedString(entry.name, true) + u',' + amountText(entry.amount) + u'\n';
    return text;
}

QString BreakdownCsvExport::transactionsCsv(const BreakdownTransactionsExport& record) {
    QString text = kTransactionsHeader + u'\n';
    for (const Transaction* transaction : record.transactions) {
        for (const PlainSplit& split : transaction->splits()) {
            // A null record category matches the splits that have no category. A transaction with
            // two matching splits gives two lines.
            if (split.category() != record.category)
                continue;
            const QDate day = transaction->date().toQDate();
            // This arg overload fills all five places in one pass, so a "%1" inside a payee or
            // note is not expanded. Empty notes leave nothing between their commas.
            text +=
                QStringLiteral("%1,%2,%3,%4, %5\n")
                    .arg(day.toString(QStringLiteral("MM/dd/yyyy")), csvEscapedString(transaction->title()),
                         csvEscapedString(transaction->notes()), amountText(split.amount()),
                         transaction->account() ? transaction->account()->currencyCode() : QString());
        }
    }
    return text;
}

QString BreakdownCsvExport::suggestedCategoryFileName(const QString& periodTitle, bool showingExpense) {
    return showingExpense ? QStringLiteral("%1 Expense Breakdown").arg(periodTitle)
                          : QStringLiteral("%1 Income Breakdown").arg(periodTitle);
}

QString BreakdownCsvExport::suggestedTransactionsFileName(const BreakdownTransactionsExport& record) {
    return record.category ? record.category->name() : PieController::kUncategorized;
}

bool BreakdownCsvExport::writeFile(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // The count is compared in UTF-8 bytes, not characters. A short write skips commit, so the
    // target is not replaced.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool BreakdownCsvExport::saveWithPanel(const QString& text, const QString& suggestedName, QWidget* parent) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.proposedName = suggestedName;
    request.nameFieldLabel = QStringLiteral("Export As:");
    request.fileTypes = {QStringLiteral("csv")};
    const QString path = FileDialogs::run(request, parent);
    if (path.isEmpty())
        return false;
    QString error;
    // Cancelling returns false silently above; a failed write also returns false, but only after
    // the alert.
    if (writeFile(path, text, &error))
        return true;
    Alerts::run({QStringLiteral("The file could not be saved."), error, {QStringLiteral("OK")}, 0, false},
                parent);
    return false;
}
