#include "transactions/ListFixture.h"

#include "model/CategoryDL.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "transactions/EditViewController.h"
#include "transactions/SplitRowController.h"
#include "transactions/TransactionCellDelegate.h"
#include "transactions/TransactionsTable.h"
#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

namespace {
// The list screen shown in a window of its own, over a small store: a checking account with earlier
// payees, a split transaction, notes and check numbers.
struct Screen {
    ListFixture f;
    Account* checking = f.account("Checking", "USD", test::dec("500"));
    Account* savings = f.account("Savings", "EUR");
    TransactionsTableController controller{f.context()};
    TransactionsTableView view{controller};

    Screen() {
        f.transaction(checking, 9, "-40", "Grocer", {}, "Food:-40");
        f.transaction(checking, 8, "-35.50", "Grocer", {}, "Food:-35.50");
        Transaction* rent = f.transaction(checking, 5, "-900", "Landlord & Sons", {}, "Rent:-850,Fun:-30,-:-20");
        rent->setNotes(QStringLiteral("March, with the <b>parking</b>"));
        Transaction* check = f.transaction(checking, 3, "-120", "Plumber", {}, "Home:-120");
        check->setCheckNumber(1042);
        check->setIsFlagged(false);
        Transaction* salary = f.transaction(checking, 2, "2500", "Employer", {}, "Salary:2500");
        salary->setIsFlagged(false);
        f.transaction(savings, 1, "-8", "Cinema", {}, "Fun:-8");
        f.category("Food")->setEmoji(QStringLiteral("🛒"));
        f.save();
        view.resize(900, 520);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
    }

    TransactionsTable* table() { return view.table(); }
    EditViewController* editor() { return view.editor(); }
    QPoint cellCenter(int row, int column) {
        return table()->visualRect(table()->model()->index(row, column)).center();
    }
    int rowTitled(const QString& title) {
        for (int row = 0; row < controller.model()->rowCount(); ++row)
            if (controller.model()->rowAt(row).title == title)
                return row;
        return -1;
    }
    void grab(const QString& name) {
        const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        view.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    void typeInto(QWidget* widget, const QString& text) {
        widget->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(widget, text);
    }
};

void setDark(bool dark) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x20));
        palette.setColor(QPalette::AlternateBase, QColor(0x2C, 0x2C, 0x30));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
        palette.setColor(QPalette::ButtonText, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD0));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        palette.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    }
    QApplication::setPalette(palette);
}
} // namespace

class tst_TransactionsScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setDark(false); }
    void addingCompletesThePayeeAndFillsItsCategory();
    void splittingIntoThreeAndBackToOne();
    void escapeLeavesTheTransactionAsItWas();
    void deleteFlagMatchAndUndoMatchFromTheTable();
    void heightsFollowNotesSplitsAndTheEditor();
    void screenshots_data();
    void screenshots();
};

void tst_TransactionsScreen::addingCompletesThePayeeAndFillsItsCategory() {
    Screen s;
    s.controller.showAllTransactions();
    QCoreApplication::processEvents();
    Transaction* added = s.controller.addTransaction();
    QVERIFY(s.editor()->isVisible());
    QCOMPARE(QApplication::focusWidget(), s.editor()->titleField());

    QTest::keyClicks(s.editor()->titleField(), "gr");
    QCOMPARE(s.editor()->titleField()->text(), QStringLiteral("grocer"));
    QCOMPARE(s.editor()->titleField()->selectedText(), QStringLiteral("ocer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(s.editor()->titleField()->text(), QStringLiteral("Grocer"));
    QCOMPARE(s.editor()->singleCategoryField()->lineEdit()->text(), QStringLiteral("Food 🛒"));

    AmountField* amount = s.editor()->currencyField()->amountField();
    QTRY_COMPARE(QApplication::focusWidget(), amount);
    QCOMPARE(amount->text(), QStringLiteral("-")); // the pre-typed sign
    QTest::keyClicks(amount, "12.5");
    QTest::keyClick(amount, Qt::Key_Return);
    QVERIFY(!s.editor()->isVisible());
    QCOMPARE(added->title(), QStringLiteral("Grocer"));
    QCOMPARE(added->amount(), test::dec("-12.5"));
    QCOMPARE(added->theCategory(), s.f.category("Food"));
    QCOMPARE(added->account(), s.checking); // the payee's most used account
    QVERIFY(!s.f.context().hasChanges());
    QCOMPARE(s.controller.selectedTransactions(), QList<Transaction*>{added});
}

void tst_TransactionsScreen::splittingIntoThreeAndBackToOne() {
    Screen s;
    s.controller.showTransactionsForAccount(s.checking);
    QCoreApplication::processEvents();
    const int row = s.rowTitled("Plumber");
    QTest::mouseDClick(s.table()->viewport(), Qt::LeftButton, {}, s.cellCenter(row, TransactionListModel::DateColumn));
    QVERIFY(s.controller.editPanelIsOpen());
    const int closedHeight = s.editor()->height();

    QTest::mouseClick(s.editor()->splitButton(), Qt::LeftButton);
    QVERIFY(s.editor()->isShowingSplits());
    QCOMPARE(s.editor()->rowControllers().size(), 2);
    SplitRowController* first = s.editor()->rowControllers()[0];
    SplitRowController* second = s.editor()->rowControllers()[1];
    QCOMPARE(first->amount(), test::dec("-120"));
    s.typeInto(first->currencyField()->amountField(), "70");
    QTest::keyClick(first->currencyField()->amountField(), Qt::Key_Tab);
    QCOMPARE(first->amount(), test::dec("-70"));
    QCOMPARE(second->amount(), test::dec("-50")); // the untouched line takes up the rest
    QTest::mouseClick(second->plusButton(), Qt::LeftButton);
    QTRY_COMPARE(s.editor()->rowControllers().size(), 3);
    QVERIFY(s.editor()->height() > closedHeight);
    QCOMPARE(s.table()->verticalHeader()->sectionSize(s.controller.indexOfEditedRow()), s.editor()->height());
    s.grab(QStringLiteral("editor-split-light"));

    // Back to one: the last lines go, the first line's category stands for the whole amount.
    QTest::mouseClick(s.editor()->rowControllers()[2]->minusButton(), Qt::LeftButton);
    QTRY_COMPARE(s.editor()->rowControllers().size(), 2);
    QTest::mouseClick(s.editor()->rowControllers()[1]->minusButton(), Qt::LeftButton);
    QTRY_VERIFY(!s.editor()->isShowingSplits());
    QCOMPARE(s.editor()->singleCategoryField()->lineEdit()->text(), QStringLiteral("Home"));
    s.editor()->saveAndClose();
    Transaction* plumber = s.controller.model()->transactionAt(s.rowTitled("Plumber"));
    QCOMPARE(test::FixtureStore::notation(plumber->splits()), QStringLiteral("Home:-120"));
}

void tst_TransactionsScreen::escapeLeavesTheTransactionAsItWas() {
    Screen s;
    s.controller.showTransactionsForAccount(s.checking);
    const int row = s.rowTitled("Employer");
    s.controller.selectRow(row);
    QTest::keyClick(s.table(), Qt::Key_Return);
    QVERIFY(s.controller.editPanelIsOpen());
    s.editor()->titleField()->selectAll();
    QTest::keyClicks(s.editor()->titleField(), "Someone else");
    QTest::keyClick(s.editor()->titleField(), Qt::Key_Escape);
    QVERIFY(!s.controller.editPanelIsOpen());
    QCOMPARE(s.controller.model()->rowAt(row).title, QStringLiteral("Employer"));
    QVERIFY(!s.f.context().hasChanges());

    // Escape on a new transaction removes it.
    const int before = s.controller.model()->rowCount();
    s.controller.addTransaction();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(s.controller.model()->rowCount(), before);
}

void tst_TransactionsScreen::deleteFlagMatchAndUndoMatchFromTheTable() {
    Screen s;
    Transaction* bank = s.f.transaction(s.checking, 0, "-120", "PLUMBER INC");
    bank->setIsImported(true);
    bank->setOfxAmount(test::dec("-120"));
    bank->setOfxTitle(QStringLiteral("PLUMBER INC"));
    bank->setOfxDate(ListFixture::today());
    bank->setOfxFitID(QStringLiteral("X1"));
    Transaction* pending = s.f.transaction(s.checking, 1, "-120", "Plumber again");
    s.f.save();
    s.controller.showTransactionsForAccount(s.checking);

    // A click on the flag of an unflagged row flags it, without selecting it.
    const int employer = s.rowTitled("Employer");
    QTest::mouseClick(s.table()->viewport(), Qt::LeftButton, {}, s.cellCenter(employer, TransactionListModel::FlagColumn));
    QVERIFY(s.controller.model()->rowAt(employer).isPending());
    QVERIFY(s.controller.selectedRows().isEmpty());

    // Match the pending and the bank line (both selected), then undo it from the editor.
    s.controller.selectRow(s.rowTitled("PLUMBER INC"));
    QTest::mouseClick(s.table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      s.cellCenter(s.rowTitled("Plumber again"), TransactionListModel::DateColumn));
    QCOMPARE(s.controller.selectedRows().size(), 2);
    s.controller.matchTransactions();
    QVERIFY(bank->isDeleted());
    QVERIFY(pending->isMatched());
    s.controller.selectRow(s.rowTitled("Plumber again"));
    s.controller.showEditPanel();
    QVERIFY(s.editor()->undoMatchButton()->isVisible());
    QTest::mouseClick(s.editor()->undoMatchButton(), Qt::LeftButton);
    QVERIFY(pending->isPending());
    QVERIFY(s.rowTitled("Plumber Inc") >= 0); // the bank line again, titled from the bank's text
    if (s.controller.editPanelIsOpen())
        s.controller.closeEditPanelDiscardingChanges();

    // Delete with the key, confirmed.
    const int rows = s.controller.model()->rowCount();
    s.controller.selectRow(s.rowTitled("Employer"));
    s.table()->setFocus();
    QTest::keyClick(s.table(), Qt::Key_Delete);
    QCOMPARE(s.f.alerts.last().messageText, QStringLiteral("Are you sure you want to delete the transaction \"Employer\"?"));
    QCOMPARE(s.controller.model()->rowCount(), rows - 1);
    QVERIFY(!s.f.context().hasChanges());
}

void tst_TransactionsScreen::heightsFollowNotesSplitsAndTheEditor() {
    Screen s;
    s.controller.showTransactionsForAccount(s.checking);
    QCoreApplication::processEvents(); // heights are set as rows are read
    for (int row = 0; row < s.controller.model()->rowCount(); ++row)
        s.controller.model()->rowAt(row);
    QCoreApplication::processEvents();
    const QHeaderView* rows = s.table()->verticalHeader();
    const QFont font = s.table()->font();
    const int plain = rows->sectionSize(s.rowTitled("Employer"));
    const int split = rows->sectionSize(s.rowTitled("Landlord & Sons"));
    QCOMPARE(plain, TransactionCellDelegate::rowHeight(font, false, 1));
    QVERIFY(split >= 3 * (QFontMetrics(font).height() + 3) - 3);
    QVERIFY(split > plain);
    s.grab(QStringLiteral("list-light"));
}

void tst_TransactionsScreen::screenshots_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void tst_TransactionsScreen::screenshots() {
    QFETCH(bool, dark);
    if (qEnvironmentVariable("TOVALINDER_SCREENSHOTS").isEmpty())
        QSKIP("TOVALINDER_SCREENSHOTS names no folder");
    setDark(dark);
    Screen s;
    s.controller.showTransactionsForAccount(s.checking);
    s.controller.toggleBalanceColumn();
    for (int row = 0; row < s.controller.model()->rowCount(); ++row)
        s.controller.model()->rowAt(row);
    QCoreApplication::processEvents();
    s.controller.selectRow(s.rowTitled("Employer"));
    s.grab(dark ? QStringLiteral("list-dark") : QStringLiteral("list-light"));
    s.controller.selectRow(s.rowTitled("Landlord & Sons"));
    s.controller.showEditPanel();
    QCoreApplication::processEvents();
    s.grab(dark ? QStringLiteral("editor-split-dark") : QStringLiteral("editor-split-light"));
}

QTEST_MAIN(tst_TransactionsScreen)
#include "tst_TransactionsScreen.moc"
