#pragma once

#include "platform/foundation/Date.h"
#include "print/PrintDocument.h"

#include <QList>
#include <QString>

#include <optional>

class ObjectContext;
class TransactionsTableController;

// The state of the print sheet of a transactions list: what to print (every listed transaction, a date
// range, the selected transactions or, outside the simple layout, the accounts summary), the range and
// whether the running balance is printed. It reads the list's rows as they are listed (newest first) and
// turns the choice into the pages to print. The list must outlive it. Main thread only.
class TransactionPrintController {
public:
    enum class Option { AllTransactions, DateRange, SelectedTransactions, AccountsSummary };
    struct DateRange {
        Date fromDate;
        Date toDate;
        bool operator==(const DateRange& other) const = default;
    };

    TransactionPrintController(TransactionsTableController& list, QString title, bool simple,
                               bool showBalance);

    // What the sheet does as it opens: the default range, whether anything is selected, the preselected
    // option.
    void awakeFromNib();
    void setDateRange();
    // The default range over the newest transactions' days (newest first; the first 26 are enough): the
    // days of the newest 25, less the day the 26th shares with the 25th, so that only whole days are
    // printed. Never empty: when the newest 25 all fall on one day, that day stays.
    static DateRange defaultDateRange(const QList<Date>& newestFirst);
    // Selected transactions when two or more are; otherwise all transactions in the simple layout, else
    // the date range.
    static Option preselectedOption(qsizetype selectedCount, bool simple);
    void selectRadioButton(Option option);

    Option selectedOption() const { return selected_; }
    bool rangeIsSelected() const { return selected_ == Option::DateRange; }
    bool noTransactionSelected() const { return selectedCount_ == 0; }
    bool isSimple() const { return isSimple_; }
    // "Selected transactions (%ld)".
    QString selectedTransactionsTitle() const;
    const QString& title() const { return title_; }
    bool showBalance() const { return showBalance_; }
    Date fromDate() const { return range_.fromDate; }
    Date toDate() const { return range_.toDate; }
    void setFromDate(const Date& day) { range_.fromDate = day; }
    void setToDate(const Date& day) { range_.toDate = day; }

    // The list's rows the chosen option prints, in the list's order; both days of the range included.
    QList<int> rowsToPrint() const;
    // The pages of the choice (the Print button), or none when the chosen range holds no transaction:
    // the person is told so and chooses again.
    std::optional<PrintDocument> confirm(ObjectContext& context) const;
    std::optional<PrintDocument> printTransactions(ObjectContext& context) const;
    static PrintDocument printAccountsSummary(ObjectContext& context);

private:
    TransactionsTableController& list_;
    QString title_;
    bool isSimple_;
    bool showBalance_;
    DateRange range_;
    qsizetype selectedCount_ = 0;
    Option selected_ = Option::AllTransactions;
};
