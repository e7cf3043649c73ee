/*
 * Shows the print choices of a transactions list as a sheet and starts the printing. The choice
 * itself lives in controller_: clicks and date changes are passed to it, and updateControls() then
 * sets the buttons and pickers from what it holds. showForList() is the way in, and keeps at most
 * one sheet open in the application. confirm() closes the sheet only once there is a document to
 * print.
 */
#include "transactions/print/TransactionPrintSheet.h"

#include "transactions/TransactionsTableController.h"
#include "widgets/Alerts.h"
#include "widgets/DLDatePicker.h"
#include "widgets/Sheets.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Becomes null by itself when the sheet is destroyed, so showForList() can test it without being
// told of the deletion.
QPointer<TransactionPrintSheet> openSheet;
}

// controller_ keeps a reference to the list, so the list must outlive the sheet.
TransactionPrintSheet::TransactionPrintSheet(TransactionsTableController& list, const QString& title,
                                             bool simple, bool showBalance, QWidget* parent)
    : QDialog(parent), controller_(list, title, simple, showBalance), context_(list.context()) {
    setObjectName(QStringLiteral("TransactionPrintController"));
    setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Print %1:").arg(title), this);
    heading->setObjectName(QStringLiteral("heading"));
    // Titles are shown literally, even when they contain something that looks like markup.
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    allTransactions_ = new QRadioButton(QStringLiteral("All transactions"), this);
    dateRange_ = new QRadioButton(QStringLiteral("Transactions within a date range:"), this);
    selectedTransactions_ = new QRadioButton(this);
    accountSummary_ = new QRadioButton(QStringLiteral("Summary of all accounts"), this);
    // The group is exclusive by default, so checking one of the four unchecks the one before.
    auto* options = new QButtonGroup(this);
    for (QRadioButton* option : {allTransactions_, dateRange_, selectedTransactions_, accountSummary_})
        options->addButton(option);
    layout->addWidget(allTransactions_);
    layout->addWidget(dateRange_);

    auto* range = new QGridLayout;
    range->setContentsMargins(24, 0, 0, 0);
    fromPicker_ = new DLDatePicker(this);
    toPicker_ = new DLDatePicker(this);
    fromPicker_->setObjectName(QStringLiteral("fromDate"));
    toPicker_->setObjectName(QStringLiteral("toDate"));
    auto* from = new QLabel(QStringLiteral("From:"), this);
    auto* to = new QLabel(QStringLiteral("To:"), this);
    from->setBuddy(fromPicker_);
    to->setBuddy(toPicker_);
    range->addWidget(from, 0, 0);
    range->addWidget(fromPicker_, 0, 1);
    range->addWidget(to, 0, 2);
    range->addWidget(toPicker_, 0, 3);
    // The empty fifth column takes the spare width, which keeps the pickers close to their labels.
    range->setColumnStretch(4, 1);
    layout->addLayout(range);
    layout->addWidget(selectedTransactions_);
    layout->addWidget(accountSummary_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* print = buttons->addButton(QStringLiteral("Print…"), QDialogButtonBox::AcceptRole);
    print->setObjectName(QStringLiteral("print"));
    buttons->addButton(QDialogButtonBox::Cancel);
    print->setDefault(true);
    layout->addSpacing(8);
    layout->addWidget(buttons);

    // Must come before the lines below, which read the range, the selected count and the option
    // that this call sets.
    controller_.awakeFromNib();
    fromPicker_->setDateValue(controller_.fromDate());
    toPicker_->setDateValue(controller_.toDate());
    selectedTransactions_->setText(controller_.selectedTransactionsTitle());
    selectedTransactions_->setEnabled(!controller_.noTransactionSelected());
    // The simple layout (search results, a budget's category) offers no summary of all accounts; the
    // sheet is that much shorter.
    accountSummary_->setVisible(!controller_.isSimple());
    selectRadioButton(controller_.selectedOption());

    using Option = TransactionPrintController::Option;
    // clicked is sent for the person's own clicks and not for setChecked(), so updateControls()
    // can set the buttons without coming back here.
    connect(allTransactions_, &QRadioButton::clicked, this,
            [this] { selectRadioButton(Option::AllTransactions); });
    connect(dateRange_, &QRadioButton::clicked, this, [this] { selectRadioButton(Option::DateRange); });
    connect(selectedTransactions_, &QRadioButton::clicked, this,
            [this] { selectRadioButton(Option::SelectedTransactions); });
    connect(accountSummary_, &QRadioButton::clicked, this,
            [this] { selectRadioButton(Option::AccountsSummary); });
    // Connected after the pickers received their first values, so filling them in cannot write
    // back to the controller.
    connect(fromPicker_, &DLDatePicker::dateChanged, this,
            [this] { controller_.setFromDate(fromPicker_->dateValue()); });
    connect(toPicker_, &DLDatePicker::dateChanged, this,
            [this] { controller_.setToDate(toPicker_->dateValue()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &TransactionPrintSheet::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
}

// Returns null when the list is empty, after telling the person. Otherwise the sheet deletes
// itself once it ends, so the caller must not delete it or keep a plain pointer to it beyond that.
TransactionPrintSheet* TransactionPrintSheet::showForList(TransactionsTableController& list,
                                                          const QString& title, bool simple,
                                                          QWidget* window) {
    if (list.model()->rowCount() == 0) {
        Alerts::run(
            {QStringLiteral("There are no transactions to print."),
             QStringLiteral("Only transactions that are displayed in the transactions table can be printed."),
             {},
             0,
             false},
            window);
        return nullptr;
    }
    // A new print command replaces the sheet still open.
    if (openSheet)
        openSheet->done(0);
    // Whether the balance is printed is settled here, from the column as it shows now; changing
    // the column later does not affect a sheet already open.
    auto* sheet = new TransactionPrintSheet(list, title, simple, list.balanceColumnIsShowing(), window);
    openSheet = sheet;
    // The result is ignored because confirm() does the printing itself. deleteLater() is used
    // since the sheet may still be running its own code when it ends.
    Sheets::begin(sheet, window, [sheet](int) { sheet->deleteLater(); });
    return sheet;
}

// The controls are refreshed from the controller and not from the option passed in, because the
// controller may refuse it.
void TransactionPrintSheet::selectRadioButton(TransactionPrintController::Option option) {
    controller_.selectRadioButton(option);
    updateControls();
}

void TransactionPrintSheet::updateControls() {
    using Option = TransactionPrintController::Option;
    const Option option = controller_.selectedOption();
    // An exclusive group ignores the unchecking of its checked button, so it is the one call with
    // true that moves the mark.
    allTransactions_->setChecked(option == Option::AllTransactions);
    dateRange_->setChecked(option == Option::DateRange);
    selectedTransactions_->setChecked(option == Option::SelectedTransactions);
    accountSummary_->setChecked(option == Option::AccountsSummary);
    // The dates can be changed only while the date range is chosen, but they keep their values
    // when another option is picked.
    fromPicker_->setEnabled(controller_.rangeIsSelected());
    toPicker_->setEnabled(controller_.rangeIsSelected());
}

void TransactionPrintSheet::confirm() {
    // Comes before the controller reads its range. If it reports false, the sheet stays open and
    // nothing is printed.
    if (!DLDatePicker::commitTypedDaysIn(this))
        return;
    const std::optional<PrintDocument> document = controller_.confirm(context_);
    if (!document)
        return; // an empty range: the person chooses again
    // The parent is fetched before done(1), which sets off the deletion of the sheet. Window and
    // document are both locals, so the print panel needs nothing from the sheet any more.
    QWidget* window = parentWidget();
    done(1);
    document->printWithPanel(window);
}
