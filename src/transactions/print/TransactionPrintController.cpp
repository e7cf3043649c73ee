/*
 * Holds the choices of the print sheet and turns them into a document. awakeFromNib() has to run
 * first: it loads the whole list, then sets the default range, the selected count and the
 * preselected option. After that the setters change the choice, and confirm() either prints the
 * accounts summary or takes the row numbers from rowsToPrint() and builds the transaction pages
 * from them.
 */
#include "transactions/print/TransactionPrintController.h"

#include "transactions/TransactionsTableController.h"
#include "transactions/print/AccountsPrintView.h"
#include "transactions/print/TransactionsPrintContent.h"
#include "transactions/print/TransactionsPrintView.h"
#include "widgets/Alerts.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr int kDefaultRangeCount = 25;
}

TransactionPrintController::TransactionPrintController(TransactionsTableController& list, QString title,
                                                       bool simple, bool showBalance)
    : list_(list), title_(std::move(title)), isSimple_(simple), showBalance_(showBalance) {}

// The order matters: preselectedOption() needs the count stored just before it. That count is
// taken once, while rowsToPrint() asks the list for its selection again.
void TransactionPrintController::awakeFromNib() {
    // Every row of the list is printed from, never only those read so far.
    list_.model()->finishLoading();
    setDateRange();
    selectedCount_ = list_.selectedRows().size();
    selectRadioButton(preselectedOption(selectedCount_, isSimple_));
}

// Reads at most 26 rows: the 25 of the range, and one more that shows whether the oldest day goes
// on beyond them.
void TransactionPrintController::setDateRange() {
    const TransactionListModel& model = *list_.model();
    QList<Date> days;
    for (int row = 0; row < std::min(model.rowCount(), kDefaultRangeCount + 1); ++row)
        days.append(model.rowAt(row).date);
    range_ = defaultDateRange(days);
}

TransactionPrintController::DateRange
TransactionPrintController::defaultDateRange(const QList<Date>& newestFirst) {
    if (newestFirst.isEmpty())
        return {};
    const qsizetype count = std::min<qsizetype>(newestFirst.size(), kDefaultRangeCount);
    // With 40 transactions the range starts at the day of index 24; with 10, at that of index 9.
    // If the 25th and 26th both fall on 3 May and the newest on 9 May, the start moves to 4 May.
    DateRange range{newestFirst[count - 1], newestFirst.first()};
    // The day the 26th shares with the 25th would be printed in part: leave it out, unless it is the only
    // day of the range.
    if (newestFirst.size() > kDefaultRangeCount && newestFirst[kDefaultRangeCount] == range.fromDate &&
        range.fromDate < range.toDate)
        range.fromDate = range.fromDate.daysLater_DL(1);
    return range;
}

TransactionPrintController::Option TransactionPrintController::preselectedOption(qsizetype selectedCount,
                                                                                 bool simple) {
    if (selectedCount >= 2)
        return Option::SelectedTransactions;
    return simple ? Option::AllTransactions : Option::DateRange;
}

void TransactionPrintController::selectRadioButton(Option option) {
    // The simple layout has no accounts summary, so the request is ignored and the earlier choice
    // stays.
    if (option == Option::AccountsSummary && isSimple_)
        return;
    selected_ = option;
}

QString TransactionPrintController::selectedTransactionsTitle() const {
    return QStringLiteral("Selected transactions (%1)").arg(selectedCount_);
}

QList<int> TransactionPrintController::rowsToPrint() const {
    const TransactionListModel& model = *list_.model();
    QList<int> rows;
    switch (selected_) {
    case Option::SelectedTransactions:
        return list_.selectedRows();
    case Option::DateRange: {
        // The list is ordered by day, newest first: the range is one run of rows, found by halving, so
        // that rows outside it are never read.
        QList<int> all(model.rowCount());
        std::iota(all.begin(), all.end(), 0);
        // The first row not later than the end day. With days 9, 7, 7, 5, 3 and a range from 5 to
        // 7, this is row 1, and the search below stops at row 4, so rows 1, 2 and 3 are printed.
        const auto first = std::partition_point(
            all.begin(), all.end(), [&](int row) { return range_.toDate < model.rowAt(row).date; });
        // Searching from first keeps last from falling before it. When the start day is later than
        // the end day, the test fails at once and the result is empty.
        const auto last = std::partition_point(
            first, all.end(), [&](int row) { return !(model.rowAt(row).date < range_.fromDate); });
        return QList<int>(first, last);
    }
    case Option::AllTransactions:
        rows.resize(model.rowCount());
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    case Option::AccountsSummary:
        return {};
    }
    return rows;
}

std::optional<PrintDocument> TransactionPrintController::confirm(ObjectContext& context) const {
    if (selected_ == Option::AccountsSummary)
        return printAccountsSummary(context);
    return printTransactions(context);
}

std::optional<PrintDocument> TransactionPrintController::printTransactions(ObjectContext& context) const {
    const QList<int> rows = rowsToPrint();
    // Only an empty date range is reported here; the other options go on to a document whatever
    // their rows.
    if (selected_ == Option::DateRange && rows.isEmpty()) {
        Alerts::run({QStringLiteral("There are no transactions within the selected date range."),
                     QStringLiteral("Please increase the date range or select another print option."),
                     {},
                     0,
                     false});
        return std::nullopt;
    }
    return TransactionsPrintView::document(
        TransactionsPrintContent::fromRows(*list_.model(), rows, title_, showBalance_, context));
}

PrintDocument TransactionPrintController::printAccountsSummary(ObjectContext& context) {
    return AccountsPrintView::document(context);
}
