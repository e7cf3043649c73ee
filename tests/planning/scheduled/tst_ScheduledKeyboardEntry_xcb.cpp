// The scheduled-item editor and the pay sheet filled in with the keyboard alone on a real display, where
// the category completion popup opens: a day typed whole, one Return takes the completion, the next Return
// (or a click) confirms.

#include "ScheduledFixture.h"

#include "planning/scheduled/PaySheet.h"
#include "planning/scheduled/ScheduledSheetController.h"
#include "support/KeyboardTyping.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "transactions/CurrencyField.h"
#include "widgets/DLDatePicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace scheduledtest;
using test::pressKey;
using test::typeKeys;

class tst_ScheduledKeyboardEntry_xcb : public QObject {
    Q_OBJECT
private slots:
    void aNewItemByKeyboard();
    void aPaymentByKeyboard_data();
    void aPaymentByKeyboard();
    void aCategoryAndAccountChosenFirstStayWhenThePayeeIsTyped_data();
    void aCategoryAndAccountChosenFirstStayWhenThePayeeIsTyped();
    void aTypedAmountIsAnExpenseUnlessAPlusIsTyped_data();
    void aTypedAmountIsAnExpenseUnlessAPlusIsTyped();
};

namespace {
QWidget* focused() {
    return QApplication::focusWidget();
}
// Tabs on until the field has the focus; false when it never comes round.
bool tabTo(QWidget* field) {
    for (int step = 0; step < 20 && focused() != field; ++step)
        pressKey(Qt::Key_Tab);
    return focused() == field;
}
// Types a prefix with a single completion into the category field and takes it with one Return.
void takeTheCompletion(CategoryField* field, const QString& prefix, QWidget* screenshotOf = nullptr,
                       const QString& name = QString()) {
    typeKeys(prefix);
    QAbstractItemView* popup = field->lineEdit()->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 1);
    if (screenshotOf)
        test::screenshotOfScreen(screenshotOf, name);
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
}
// Saves what the test set up and opens the new item sheet from the scheduled screen's toolbar; the sheet
// once it has the focus, else none.
ScheduledSheetController* newItemSheet(ScheduledFixture& f) {
    f.save();
    f.showScheduled();
    f.clickToolbar(MainToolbar::kScheduledAdd);
    ScheduledSheetController* sheet = f.itemSheet();
    const bool ready =
        sheet && QTest::qWaitFor([sheet] {
            return sheet->isVisible() && sheet->isActiveWindow() && sheet->isAncestorOf(focused());
        });
    return ready ? sheet : nullptr;
}
} // namespace

void tst_ScheduledKeyboardEntry_xcb::aNewItemByKeyboard() {
    ScheduledFixture f;
    CategoryDL* home = f.category(QStringLiteral("Home"));
    ScheduledSheetController* sheet = newItemSheet(f);
    QVERIFY(sheet);
    QVERIFY(tabTo(sheet->titleField())); // the sheet opens on its Create button
    QCOMPARE(sheet->titleField()->selectedText(), sheet->titleField()->text());
    typeKeys(QStringLiteral("Rent"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), sheet->datePicker()->lineEdit());
    QTRY_VERIFY(sheet->datePicker()->lineEdit()->hasSelectedText());
    typeKeys(QStringLiteral("4/1/24"));
    QVERIFY(tabTo(sheet->amountField()));
    QCOMPARE(sheet->datePicker()->dateValue(), Date::dateWithYear_DL(2024, 4, 1));
    typeKeys(QStringLiteral("1200"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), sheet->categoryField()->lineEdit());
    takeTheCompletion(sheet->categoryField(), QStringLiteral("Hom"), sheet,
                      QStringLiteral("scheduled-editor-category-completion"));
    QVERIFY(sheet->isVisible()); // the Return took the completion only
    QCOMPARE(sheet->categoryField()->categoryValue(), home);
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());

    ScheduledItem* item = f.itemTitled(QStringLiteral("Rent"));
    QVERIFY(item);
    QCOMPARE(item->nextDueDate(), Date::dateWithYear_DL(2024, 4, 1));
    QCOMPARE(item->amount(), test::dec("-1200"));
    QCOMPARE(item->category(), home);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_ScheduledKeyboardEntry_xcb::aPaymentByKeyboard_data() {
    QTest::addColumn<bool>("confirmByClick");
    QTest::newRow("the next Return pays") << false;
    QTest::newRow("a click on Pay pays") << true;
}

void tst_ScheduledKeyboardEntry_xcb::aPaymentByKeyboard() {
    QFETCH(bool, confirmByClick);
    ScheduledFixture f;
    CategoryDL* home = f.category(QStringLiteral("Home"));
    f.item(QStringLiteral("Rent"), "-120", today(), f.checking, QStringLiteral("Month"));
    f.save();
    f.showScheduled();
    f.clickActionButton(f.rowTitled(QStringLiteral("Rent")));
    PaySheet* sheet = f.screen()->payController();
    QTRY_VERIFY(sheet->isVisible());
    QTRY_COMPARE(focused(), sheet->amountField());

    pressKey(Qt::Key_Backtab);
    QCOMPARE(focused(), sheet->datePicker()->lineEdit());
    QTRY_VERIFY(sheet->datePicker()->lineEdit()->hasSelectedText());
    typeKeys(QStringLiteral("03/14/2024"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), sheet->amountField());
    typeKeys(QStringLiteral("75")); // over the digits: the expense's sign stays
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), sheet->categoryField()->lineEdit());
    takeTheCompletion(sheet->categoryField(), QStringLiteral("Hom"));
    QVERIFY(sheet->isVisible());
    QCOMPARE(f.transactionsIn(f.checking, QStringLiteral("Rent")).size(), 0);
    if (confirmByClick)
        QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    else
        pressKey(Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());

    const QList<Transaction*> paid = f.transactionsIn(f.checking, QStringLiteral("Rent"));
    QCOMPARE(paid.size(), 1);
    QCOMPARE(paid.first()->date(), Date::dateWithYear_DL(2024, 3, 14));
    QCOMPARE(paid.first()->amount(), test::dec("-75"));
    QCOMPARE(paid.first()->splitToSingle(), home);
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_ScheduledKeyboardEntry_xcb::aCategoryAndAccountChosenFirstStayWhenThePayeeIsTyped_data() {
    QTest::addColumn<bool>("leaveThePayeeByReturn"); // else by Tab, and the next Return confirms
    QTest::newRow("Tab after the payee") << false;
    QTest::newRow("Return after the payee") << true;
}

// A payee with a history of its own (Food, paid from Checking) typed after the person chose Home and
// Savings: what was chosen is what is stored.
void tst_ScheduledKeyboardEntry_xcb::aCategoryAndAccountChosenFirstStayWhenThePayeeIsTyped() {
    QFETCH(bool, leaveThePayeeByReturn);
    ScheduledFixture f;
    CategoryDL* home = f.category(QStringLiteral("Home"));
    CategoryDL* food = f.category(QStringLiteral("Food"));
    for (const int daysAgo : {3, 10}) {
        Transaction* paid = Transaction::insertInContext(f.context());
        paid->setAccount(f.checking);
        paid->setDate(inDays(-daysAgo));
        paid->setAmount(test::dec("-40"));
        paid->setTitle(QStringLiteral("Grocer"));
        paid->setSingleCategory(food);
    }
    ScheduledSheetController* sheet = newItemSheet(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->accountPopup()->currentText(), QStringLiteral("Checking"));

    QVERIFY(tabTo(sheet->amountField()));
    typeKeys(QStringLiteral("40"));
    pressKey(Qt::Key_Tab);
    takeTheCompletion(sheet->categoryField(), QStringLiteral("Hom"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(focused(), sheet->accountPopup());
    pressKey(Qt::Key_Down);
    QCOMPARE(sheet->accountPopup()->currentText(), QStringLiteral("Savings"));

    QVERIFY(tabTo(sheet->titleField()));
    typeKeys(QStringLiteral("Grocer"));
    pressKey(leaveThePayeeByReturn ? Qt::Key_Return : Qt::Key_Tab);
    if (!leaveThePayeeByReturn) {
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->categoryField()->categoryValue(), home);
        QCOMPARE(sheet->accountPopup()->currentText(), QStringLiteral("Savings"));
        QCOMPARE(sheet->currencyField()->currencyCode(), QStringLiteral("EUR"));
        pressKey(Qt::Key_Return);
    }
    QTRY_VERIFY(!sheet->isVisible());

    ScheduledItem* item = f.itemTitled(QStringLiteral("Grocer"));
    QVERIFY(item);
    QCOMPARE(item->category(), home);
    QCOMPARE(item->account(), f.savings);
    QCOMPARE(item->amount(), test::dec("-40"));
    QVERIFY(f.profile.alerts.isEmpty());
}

void tst_ScheduledKeyboardEntry_xcb::aTypedAmountIsAnExpenseUnlessAPlusIsTyped_data() {
    QTest::addColumn<QString>("reach"); // how the person comes into the amount field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    for (const char* reach : {"Tab", "a click", "Tab and Select All", "a double click", "a triple click"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, digits").arg(reach)))
            << QString::fromLatin1(reach) << "850.00"
            << "-850";
        QTest::newRow(qPrintable(QStringLiteral("%1, a plus").arg(reach)))
            << QString::fromLatin1(reach) << "+850.00"
            << "850";
    }
}

// A rent typed as its digits is money going out, however the person came into the field; a typed plus
// makes it income.
void tst_ScheduledKeyboardEntry_xcb::aTypedAmountIsAnExpenseUnlessAPlusIsTyped() {
    QFETCH(QString, reach);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    ScheduledFixture f;
    ScheduledSheetController* sheet = newItemSheet(f);
    QVERIFY(sheet);
    QVERIFY(tabTo(sheet->titleField()));
    typeKeys(QStringLiteral("Rent"));
    AmountField* amount = sheet->amountField();
    const QPoint middle = amount->rect().center();
    if (reach == QLatin1String("Tab")) {
        QVERIFY(tabTo(amount));
    } else if (reach == QLatin1String("a click")) {
        QTest::mouseClick(amount, Qt::LeftButton, {}, middle);
    } else if (reach == QLatin1String("Tab and Select All")) {
        QVERIFY(tabTo(amount));
        QTest::keySequence(amount, QKeySequence::SelectAll);
    } else {
        QVERIFY(tabTo(amount)); // shows the pre-typed minus, which the clicks then select
        const QPoint sign(amount->width() - amount->fontMetrics().horizontalAdvance(amount->text()) - 6,
                          middle.y());
        QTest::mouseDClick(amount, Qt::LeftButton, {}, sign);
        if (reach == QLatin1String("a triple click"))
            QTest::mouseClick(amount, Qt::LeftButton, {}, sign);
    }
    QTRY_COMPARE(focused(), amount);
    QTest::qWait(20); // what a click leaves to be done once it is handled
    typeKeys(typed);
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(sheet->isVisible());
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
    ScheduledItem* item = f.itemTitled(QStringLiteral("Rent"));
    QVERIFY(item);
    QCOMPARE(item->amount(), test::dec(stored.toLatin1()));
}

QTEST_MAIN(tst_ScheduledKeyboardEntry_xcb)
#include "tst_ScheduledKeyboardEntry_xcb.moc"
