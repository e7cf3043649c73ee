/*
 * Tests printing from the key press to the text on the page. Most tests select an account in the
 * main window, press Ctrl+P, choose an option on the sheet that opens and read the pages back from
 * a PDF. PrintFixture makes this possible by answering the print panel itself and sending the
 * output to a file in its temporary folder. The choice of the default date range, the rows of the
 * accounts summary and the division into pages are also tested directly, without the sheet. The
 * expected figures rest on the ledger of WindowFixture and its fixed today, 2024-03-15.
 */
#include "../WindowFixture.h"

#include "print/PrintDocument.h"
#include "shell/CommandRouter.h"
#include "support/PdfText.h"
#include "transactions/SearchController.h"
#include "transactions/print/AccountsPrintView.h"
#include "transactions/print/TransactionPrintSheet.h"
#include "transactions/print/TransactionPrinting.h"
#include "transactions/print/TransactionsPrintView.h"
#include "widgets/DLDatePicker.h"
#include "widgets/StatusBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using transactionstest::WindowFixture;
using Option = TransactionPrintController::Option;

namespace {
// The sheet's first and last day of the range.
DLDatePicker* fromDay(TransactionPrintSheet* sheet) {
    return sheet->findChild<DLDatePicker*>(QStringLiteral("fromDate"));
}
DLDatePicker* toDay(TransactionPrintSheet* sheet) {
    return sheet->findChild<DLDatePicker*>(QStringLiteral("toDate"));
}

// The main window of the transactions screen with Print served, and a print panel that writes PDF.
class PrintFixture : public WindowFixture {
public:
    // The base constructor has already started the application and shown its window when this body
    // runs.
    PrintFixture() {
        TransactionPrinting::install();
        // Called in place of the print panel. It captures this fixture, whose counter, paper and
        // folder it uses.
        profile.seams.setPrintDialogAnswerer([this](QPrinter& printer) {
            ++panels;
            // Read before the output is switched to PDF, so it is the paper the application
            // brought to the panel.
            paperAtPanel = printer.pageLayout().pageSize().id();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath());
            // Answers as a user who accepts the panel.
            return true;
        });
    }
    // One path for all printouts of a fixture: a later one replaces the one before.
    QString pdfPath() const { return folder.filePath(QStringLiteral("printout.pdf")); }

    // Ctrl+P in the main window; the sheet it opened.
    TransactionPrintSheet* pressPrint() {
        // Gives null when no sheet came up, so callers check the result before using it.
        QTest::keyClick(window(), Qt::Key_P, Qt::ControlModifier);
        QCoreApplication::processEvents();
        return openSheet();
    }
    // The print sheet shown over the window, or none (one ended may wait to be deleted).
    TransactionPrintSheet* openSheet() const {
        for (TransactionPrintSheet* sheet : window()->findChildren<TransactionPrintSheet*>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Clicks the option, then Print; the pages printed.
    QStringList print(TransactionPrintSheet* sheet, QRadioButton* option = nullptr) {
        // Without an option the sheet's own preselection is printed. The click goes near the left
        // edge, onto the round mark, because a radio button may not react in the empty space to
        // the right of its text.
        if (option)
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("print")), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Reads whatever the file holds. After a refused print nothing new has been written, so a
        // test of a refusal looks at the alerts and at the panel count instead.
        return test::pdfPages(pdfPath());
    }

    QTemporaryDir folder;
    // How often the panel was asked for; 0 shows that printing was refused before it.
    int panels = 0;
    QPageSize::PageSizeId paperAtPanel = QPageSize::Custom;
};

// Turns numbers of days ago into dates and keeps their order: {0, 4} becomes 15 and 11 March 2024.
QList<Date> days(const QList<int>& daysAgo) {
    QList<Date> result;
    for (int day : daysAgo)
        result.append(transactionstest::today().daysAgo_DL(day));
    return result;
}
} // namespace

// A test that needs the window builds its own PrintFixture, so selections, alerts and printouts
// don't carry over from one test to the next.
class tst_TransactionPrint : public QObject {
    Q_OBJECT
private slots:
    void defaultDateRange_data();
    void defaultDateRange();
    void accountListPrintsThroughTheMainWindow();
    void aDayFirstRegionPrintsDayFirst();
    void selectedRowsArePreselectedAndPrinted();
    void accountsSummaryPrintsEveryAccountAndTheTotal();
    void emptyRangeIsRefusedAndTheSheetStays();
    void emptyListIsRefused();
    void searchResultsPrintInTheSimpleLayout();
    void longListsNumberTheirPages_data();
    void longListsNumberTheirPages();
};

// The range is meant to cover about the newest 25 transactions, in whole days. The rows go through
// fewer than 25, more than 25, and the cases where the 25th and 26th meet on one day.
void tst_TransactionPrint::defaultDateRange_data() {
    QTest::addColumn<QList<Date>>("newestFirst");
    QTest::addColumn<Date>("from");
    QTest::addColumn<Date>("to");
    // Days ago of each transaction, newest first.
    QList<int> thirty;
    // 0 to 29 days ago, one transaction a day. The 25th stands at index 24.
    for (int index = 0; index < 30; ++index)
        thirty.append(index);
    QList<int> shared = thirty;
    shared[25] = shared[24]; // the 26th on the 25th's day
    // Thirty times the value 7, not the two values 30 and 7.
    QList<int> oneDay(30, 7);
    QList<int> oneDayThenOlder(25, 7);
    oneDayThenOlder.append(9);
    const Date today = transactionstest::today();
    QTest::newRow("ten transactions: oldest to newest")
        << days({0, 1, 1, 4, 5, 6, 6, 8, 9, 12}) << today.daysAgo_DL(12) << today;
    // The 25th is 24 days ago, so the range begins on 20 February; the five older ones stay out.
    QTest::newRow("thirty on their own days: the newest 25") << days(thirty) << today.daysAgo_DL(24) << today;
    // A range takes whole days, so beginning on 20 February would bring in the 26th as well. It
    // begins a day later, on 21 February, with 24 transactions.
    QTest::newRow("the 26th shares the 25th's day: that day is left out")
        << days(shared) << today.daysAgo_DL(24).daysLater_DL(1) << today;
    // Leaving the day out would leave nothing: the one day is kept, more than 25 transactions or not.
    QTest::newRow("the newest 26 on one day: that day")
        << days(oneDay) << today.daysAgo_DL(7) << today.daysAgo_DL(7);
    // The 26th lies two days before the 25th, so no day is shared and the range is simply 8 March.
    QTest::newRow("25 on one day, the 26th older")
        << days(oneDayThenOlder) << today.daysAgo_DL(7) << today.daysAgo_DL(7);
    QTest::newRow("one transaction") << days({3}) << today.daysAgo_DL(3) << today.daysAgo_DL(3);
}

void tst_TransactionPrint::defaultDateRange() {
    QFETCH(QList<Date>, newestFirst);
    QFETCH(Date, from);
    QFETCH(Date, to);
    const auto range = TransactionPrintController::defaultDateRange(newestFirst);
    QCOMPARE(range.fromDate, from);
    QCOMPARE(range.toDate, to);
    // Written with "less than" the other way round, so that a range of one day passes.
    QVERIFY(!(range.toDate < range.fromDate));
}

// In en_IE the sheet's fields and the page write the day first and the year whole.
void tst_TransactionPrint::aDayFirstRegionPrintsDayFirst() {
    PrintFixture f;
    // Set while the window is already open but before the sheet is made, which is early enough for
    // the sheet's fields and the page.
    f.profile.seams.setLocale(QStringLiteral("en_IE"));
    f.selectInSidebar(QStringLiteral("Checking"));
    TransactionPrintSheet* sheet = f.pressPrint();
    QVERIFY(sheet && sheet->isVisible());
    // The account's oldest transaction is 9 days ago, 6 March, and its newest 2 days ago, 13
    // March.
    QCOMPARE(fromDay(sheet)->lineEdit()->text(), QStringLiteral("06/03/2024"));
    QCOMPARE(toDay(sheet)->lineEdit()->text(), QStringLiteral("13/03/2024"));
    const QStringList pages = f.print(sheet, sheet->allTransactionsRadioButton());
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages.first().contains(QStringLiteral("13 Mar 2024")), qPrintable(pages.first()));
    QVERIFY(!pages.first().contains(QStringLiteral("Mar 13")));
}

void tst_TransactionPrint::accountListPrintsThroughTheMainWindow() {
    PrintFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    QVERIFY(CommandRouter::of(f.window())->action(QStringLiteral("printActiveView"))->isEnabled());
    TransactionPrintSheet* sheet = f.pressPrint();
    QVERIFY(sheet && sheet->isVisible());
    // Nothing selected in a full list: the date range, every option offered, the selection's disabled.
    QVERIFY(sheet->dateRangeRadioButton()->isChecked());
    QVERIFY(fromDay(sheet)->isEnabled());
    QVERIFY(sheet->accountSummaryRadioButton()->isVisible());
    QVERIFY(!sheet->selectedTransactionsRadioButton()->isEnabled());
    QCOMPARE(sheet->selectedTransactionsRadioButton()->text(), QStringLiteral("Selected transactions (0)"));
    // Five transactions are fewer than 25, so the range offered runs from the oldest to the
    // newest.
    QCOMPARE(fromDay(sheet)->dateValue(), transactionstest::today().daysAgo_DL(9));
    QCOMPARE(toDay(sheet)->dateValue(), transactionstest::today().daysAgo_DL(2));
    shelltest::screenshot(sheet, QStringLiteral("transaction-print-sheet"));

    const QStringList pages = f.print(sheet, sheet->allTransactionsRadioButton());
    QCOMPARE(f.panels, 1);
    // The panel offers the printer's own paper (or the region's), not one chosen for the user.
    QCOMPARE(f.paperAtPanel, QPrinter(QPrinter::HighResolution).pageLayout().pageSize().id());
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    for (const char* text :
         {"Checking", "5 transactions", "Page 1 of 1", "Date", "Payee", "Category", "Amount",
          "Landlord & Sons", "Employer", "Mar 13, 2024", "$2,500.00", "($900.00)"})
        QVERIFY2(page.contains(QLatin1String(text)),
                 qPrintable(QLatin1String(text) + QStringLiteral(" in ") + page));
    // A split lists its categories and leaves out its uncategorised part; no emoji in print.
    QVERIFY(page.contains(QStringLiteral("Rent, Fun")));
    QVERIFY(!page.contains(QStringLiteral("Rent, Fun,")));
    // The newest first, as listed.
    QVERIFY(page.indexOf(QStringLiteral("Employer")) < page.indexOf(QStringLiteral("Plumber")));
    // A text that isn't found has the index -1. Were "Plumber" missing, the check before this one
    // would fail, as "Employer" is known to be on the page.
    QVERIFY(page.indexOf(QStringLiteral("Plumber")) < page.indexOf(QStringLiteral("Landlord")));
    // A completed print closes the sheet, unlike a refused one.
    QCOMPARE(f.openSheet(), nullptr);
    test::pdfScreenshot(f.pdfPath(), QStringLiteral("transaction-print-page1"));
}

void tst_TransactionPrint::selectedRowsArePreselectedAndPrinted() {
    PrintFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    // The command toggles, so it is given just when the column is hidden; otherwise it would take
    // the column away.
    if (!f.list().balanceColumnIsShowing())
        f.screen().toggleBalanceColumn();
    f.clickRow(f.rowTitled(QStringLiteral("Plumber")));
    // Ctrl adds the second row to the selection instead of replacing the first.
    f.clickRow(f.rowTitled(QStringLiteral("Employer")), Qt::ControlModifier);
    TransactionPrintSheet* sheet = f.pressPrint();
    QVERIFY(sheet);
    QVERIFY(sheet->selectedTransactionsRadioButton()->isChecked());
    QCOMPARE(sheet->selectedTransactionsRadioButton()->text(), QStringLiteral("Selected transactions (2)"));
    QVERIFY(!fromDay(sheet)->isEnabled());
    // No option is passed: the preselected one has to print the two rows by itself.
    const QStringList pages = f.print(sheet);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("2 transactions")));
    QVERIFY(pages.first().contains(QStringLiteral("Plumber")));
    QVERIFY(pages.first().contains(QStringLiteral("Employer")));
    QVERIFY(!pages.first().contains(QStringLiteral("Grocer")));
    // The list shows its running balance, and so does the printout: after the salary, 1,904.50.
    QVERIFY(pages.first().contains(QStringLiteral("Balance")));
    // The balance takes in the rows that aren't printed: 500 - 40 - 35.50 - 900 - 120 + 2500. From
    // the two selected rows alone it would be 2,880.00.
    QVERIFY(pages.first().contains(QStringLiteral("$1,904.50")));
}

void tst_TransactionPrint::accountsSummaryPrintsEveryAccountAndTheTotal() {
    PrintFixture f;
    f.selectInSidebar(QStringLiteral("All Accounts"));
    TransactionPrintSheet* sheet = f.pressPrint();
    QVERIFY(sheet);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("heading"))->text(),
             QStringLiteral("Print All Accounts:"));
    const QStringList pages = f.print(sheet, sheet->accountSummaryRadioButton());
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    // 500 + 2500 - 40 - 35.50 - 900 - 120 in dollars; -17 euros are -34 dollars (in parentheses).
    for (const char* text : {"Accounts Summary", "Checking", "USD", "$1,904.50", "Savings", "EUR", "($34.00)",
                             "Total:", "$1,870.50", "Page 1 of 1"})
        QVERIFY2(page.contains(QLatin1String(text)),
                 qPrintable(QLatin1String(text) + QStringLiteral(" in ") + page));
    // Picks out the line of the total, as the account's own line does carry "USD" and a search of
    // the whole page couldn't tell them apart.
    const QStringList totalLine = page.split(QLatin1Char('\n')).filter(QStringLiteral("Total:"));
    QCOMPARE(totalLine.size(), 1);
    QVERIFY(!totalLine.first().contains(QStringLiteral("USD"))); // the total has no currency code
    test::pdfScreenshot(f.pdfPath(), QStringLiteral("accounts-summary-page1"));

    // The same rows without the paper: two accounts and the total.
    const QList<AccountsPrintView::RowContent> rows = AccountsPrintView::setupRowsToPrint(f.context());
    QCOMPARE(rows.size(), 3);
    // The line kind sets the accounts apart: thin between two of them, thick between the last one
    // and the total, none after the total.
    QCOMPARE(rows[0].line, QStringLiteral("thin"));
    QCOMPARE(rows[1].line, QStringLiteral("thick")); // the last account
    QCOMPARE(rows[2].line, QStringLiteral("none"));
    // The kinds as widths: thick is 3 and none is 0.
    QCOMPARE(AccountsPrintView::rowWithContent(rows[1]).lineWidth, 3.0);
    QCOMPARE(AccountsPrintView::rowWithContent(rows[2]).lineWidth, 0.0);
}

void tst_TransactionPrint::emptyRangeIsRefusedAndTheSheetStays() {
    PrintFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    TransactionPrintSheet* sheet = f.pressPrint();
    QVERIFY(sheet);
    // January 2020, years before the ledger's first transaction.
    fromDay(sheet)->setDateValue(Date::dateWithYear_DL(2020, 1, 1));
    toDay(sheet)->setDateValue(Date::dateWithYear_DL(2020, 1, 31));
    // The pages returned are of no interest here, as the panel never came up and no file was
    // written.
    f.print(sheet);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.last().messageText,
             QStringLiteral("There are no transactions within the selected date range."));
    QCOMPARE(f.panels, 0);
    QVERIFY(sheet->isVisible());
    // Both days of a range are printed.
    fromDay(sheet)->setDateValue(transactionstest::today().daysAgo_DL(8));
    toDay(sheet)->setDateValue(transactionstest::today().daysAgo_DL(5));
    // The ledger has one transaction 8 days ago (Grocer) and one 5 days ago (Landlord & Sons),
    // with none between. Finding 2 therefore shows that both end days count; leaving out either
    // would give 1. The sheet is the one refused before, which has to work again after the alert.
    const QStringList pages = f.print(sheet);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("2 transactions")));
}

void tst_TransactionPrint::emptyListIsRefused() {
    PrintFixture f;
    // A list controller of its own, apart from the window's, because the ledger's accounts both
    // have transactions.
    TransactionsTableController nothing(f.context());
    nothing.showTransactions({});
    QCOMPARE(TransactionPrintSheet::showForList(nothing, QStringLiteral("Nothing"), true, f.window()),
             nullptr);
    QCOMPARE(f.profile.alerts.size(), 1);
    QCOMPARE(f.profile.alerts.last().messageText, QStringLiteral("There are no transactions to print."));
    QCOMPARE(
        f.profile.alerts.last().informativeText,
        QStringLiteral("Only transactions that are displayed in the transactions table can be printed."));
}

void tst_TransactionPrint::searchResultsPrintInTheSimpleLayout() {
    PrintFixture f;
    f.selectInSidebar(QStringLiteral("Checking"));
    TransactionPrintSheet* full = f.pressPrint();
    QVERIFY(full);
    // Taken while the full sheet is open, to be compared with the simple one's further down.
    const int fullHeight = full->sizeHint().height();
    QTest::keyClick(full, Qt::Key_Escape);
    QVERIFY(!full->isVisible());
    // The search shortcut goes to the main window, which has to be active again after the sheet
    // has closed.
    f.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window()));

    QLineEdit* field = f.window()->toolbar()->searchField();
    QTest::keySequence(f.window(), QKeySequence::Find);
    // Typing before the field has the focus would lose the first letters, so this waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("Grocer"));
    QTest::keyClick(field, Qt::Key_Return);
    // Waits for the search to finish before its rows are counted. The two are the payments to
    // Grocer in Checking.
    QTRY_COMPARE(f.screen().statusBar()->secondaryLabel()->text(), QStringLiteral("2 Transactions Found"));
    QVERIFY(f.screen().isShowingSearchView());
    QCOMPARE(f.screen().searchController()->transactionsTableController()->model()->rowCount(), 2);

    TransactionPrintSheet* sheet = f.pressPrint();
    // The first sheet may still exist, hidden, so the new one has to be visible and a different
    // object.
    QVERIFY(sheet && sheet != full && sheet->isVisible());
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("heading"))->text(),
             QStringLiteral("Print Search results for \"Grocer\":"));
    // No selection in the simple layout: every result; no summary of all accounts, and a shorter sheet.
    QVERIFY(sheet->allTransactionsRadioButton()->isChecked());
    QVERIFY(!sheet->accountSummaryRadioButton()->isVisible());
    QVERIFY(sheet->sizeHint().height() < fullHeight);
    const QStringList pages = f.print(sheet);
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("Search results for \"Grocer\"")));
    QVERIFY(pages.first().contains(QStringLiteral("2 transactions")));
    // Plumber is in the account's list but not among the results, so the printout follows the
    // search.
    QVERIFY(!pages.first().contains(QStringLiteral("Plumber")));
}

// Rows for the number of pages. 35 rows take 630 of the 645 points and 36 would take 648, which is
// why one more row starts a second page. A hundred are divided into 35, 35 and 30.
void tst_TransactionPrint::longListsNumberTheirPages_data() {
    QTest::addColumn<QSizeF>("paper");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    // Letter less 36-point margins leaves 720 points: 645 for rows under the title, the column titles and
    // above the page number, 35 rows of 18 points a page.
    QTest::newRow("letter, one page full") << QSizeF(612, 792) << 35 << 1;
    QTest::newRow("letter, one more row") << QSizeF(612, 792) << 36 << 2;
    QTest::newRow("letter, a hundred rows") << QSizeF(612, 792) << 100 << 3;
    // No room for even one row: each still gets a page of its own, and printing ends.
    QTest::newRow("a paper smaller than its margins") << QSizeF(20, 20) << 12 << 12;
}

void tst_TransactionPrint::longListsNumberTheirPages() {
    QFETCH(QSizeF, paper);
    QFETCH(int, lines);
    QFETCH(int, pages);
    TransactionsPrintContent content;
    content.title = QStringLiteral("Checking");
    // Gives the table its Balance column, whose title is looked for on the pages below.
    content.hasBalance = true;
    // Payees are numbered from 1, so the last one carries the number of lines.
    for (int index = 0; index < lines; ++index)
        content.lines.append({QStringLiteral("Mar 15, 2024"), QStringLiteral("Payee %1").arg(index + 1),
                              QStringLiteral("Food"), QStringLiteral("($1.00)"), QStringLiteral("$10.00")});
    const PrintDocument document = TransactionsPrintView::document(content);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("long.pdf"));
    {
        // The writer lives in a block of its own, so that it has let go of the file before the
        // pages are read.
        QPdfWriter pdf(path);
        // An exact match keeps the size as given, where the default may take a standard size close
        // to it.
        pdf.setPageSize(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch));
        QVERIFY(document.print(pdf));
    }
    const QStringList printed = test::pdfPages(path);
    QCOMPARE(printed.size(), pages);
    // On the 20-point paper just the number of pages is checked, as there is no room for the
    // texts.
    if (paper.width() > 100) {
        QVERIFY(printed.first().contains(QStringLiteral("Page 1 of %1").arg(pages)));
        // Both places take the same number: "Page 3 of 3" for a hundred rows.
        QVERIFY(printed.last().contains(QStringLiteral("Page %1 of %1").arg(pages)));
        QVERIFY(printed.first().contains(QStringLiteral("%1 transactions").arg(lines)));
        // Every page repeats the column titles; every line is printed once.
        for (const QString& page : printed)
            QVERIFY(page.contains(QStringLiteral("Balance")));
        // The last line has to stand on the last page, so no rows were dropped at the end.
        QVERIFY(printed.last().contains(QStringLiteral("Payee %1").arg(lines)));
    }
}

QTEST_MAIN(tst_TransactionPrint)
#include "tst_TransactionPrint.moc"
