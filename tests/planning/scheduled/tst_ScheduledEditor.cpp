// The scheduled item editor through the real main window: a new item's defaults, the repeat forms it
// writes (weekly on chosen days, monthly on the 31st and the last day, every N, ends after N, no repeat),
// the form's rows as choices change, transfers, the Return of the category field, and what an edit keeps
// (notes, payment instructions and link apart; a moved due date reminds again).

#include "ScheduledFixture.h"

#include "model/helpers/RepeatRule.h"
#include "planning/scheduled/OnRow.h"
#include "planning/scheduled/ScheduledSheetController.h"
#include "platform/data/PersistentStore.h"
#include "shell/MenuCommands.h"
#include "transactions/AmountField.h"
#include "transactions/CategoryField.h"
#include "widgets/DLDatePicker.h"
#include "widgets/DesktopNotifications.h"
#include "widgets/ModalTitleView.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace scheduledtest;

// QTest::addColumn and QFETCH carry their values by meta-type; this declares the type of the days
// column in repeatForms_data(). The macro belongs outside any namespace.
Q_DECLARE_METATYPE(QList<int>)

class TestScheduledEditor : public QObject {
    Q_OBJECT

private slots:
    // Every test makes its own ScheduledFixture, so no items carry over from one to the next. The
    // usual path is to open the sheet, work its widgets as a user would, confirm or cancel, and
    // then compare the stored item.
    void newItemSavedUnchangedHasTheDefaults();
    // Qt Test calls a slot whose name ends in _data before its namesake and then runs the namesake
    // once for each row, so the two names have to stay in step.
    void repeatForms_data();
    void repeatForms();
    void dayPopupsNameTheDays();
    void formRowsFollowTheChoices();
    void transferShowsAndStoresTheAmount();
    void returnInTheCategoryFieldDoesNotSave();
    void editKeepsNotesInstructionsAndLinkApart();
    void movedDueDateOrNewReminderDaysRemindAgain();
    void cancelLeavesTheItemUnchanged();
    void transactionDroppedOnScheduledOpensTheEditor();
    void newItemPreselectsTheFirstAccountOfTheSidebar_data();
    void newItemPreselectsTheFirstAccountOfTheSidebar();
    void everyTypedFieldIsReadBackFromTheStore_data();
    void everyTypedFieldIsReadBackFromTheStore();
};

namespace {
// Null stands for both failures, no sheet at all or a sheet that never became visible, so one
// QVERIFY(sheet) in the caller covers them.
ScheduledSheetController* openNewItemSheet(ScheduledFixture& f) {
    f.showScheduled();
    f.clickToolbar(MainToolbar::kScheduledAdd);
    ScheduledSheetController* sheet = f.itemSheet();
    if (sheet && !QTest::qWaitFor([sheet] { return sheet->isVisible(); }))
        return nullptr;
    return sheet;
}
// The row is looked up by title after the scheduled screen is shown, so the title must belong to
// an item listed there. The result is null in the same cases as for openNewItemSheet().
ScheduledSheetController* openEditSheet(ScheduledFixture& f, const QString& title) {
    f.showScheduled();
    f.doubleClickRow(f.rowTitled(title));
    ScheduledSheetController* sheet = f.itemSheet();
    if (sheet && !QTest::qWaitFor([sheet] { return sheet->isVisible(); }))
        return nullptr;
    return sheet;
}
// Waits until the sheet is gone, so callers can read the saved item directly afterwards. If the
// sheet refuses to close, the check here fails.
void confirm(ScheduledSheetController* sheet) {
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isVisible());
}
// Does not wait for the sheet to close; a test that looks at the store afterwards does its own
// waiting, as formRowsFollowTheChoices() does.
void cancel(ScheduledSheetController* sheet) {
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
}
// The payment instructions or link, and the title of their row.
QLineEdit* paymentField(ScheduledSheetController* sheet) {
    // One line edit serves both the instructions and the link, and the text of paymentLabel()
    // tells which of them it holds. Both widgets are found by object name, so renaming them in the
    // sheet makes these lookups return null.
    return sheet->findChild<QLineEdit*>(QStringLiteral("paymentField"));
}
QLabel* paymentLabel(ScheduledSheetController* sheet) {
    return sheet->findChild<QLabel*>(QStringLiteral("paymentLabel"));
}
// Selects by the entry's data and not by its text or position: a repeat type, an ends choice or a
// day number. A value the popup lacks gives index -1, and the check then prints that value and
// leaves the selection alone.
void choose(QComboBox* popup, int value) {
    const int index = popup->findData(value);
    QVERIFY2(index >= 0, qPrintable(QString::number(value)));
    popup->setCurrentIndex(index);
}
// Entries without data are passed over, as a separator in a QComboBox is, so sizes and positions
// in the result count real choices only.
QStringList popupTitles(const QComboBox* popup) {
    QStringList titles;
    for (int index = 0; index < popup->count(); ++index)
        if (popup->itemData(index).isValid())
            titles.append(popup->itemText(index));
    return titles;
}
} // namespace

void TestScheduledEditor::newItemSavedUnchangedHasTheDefaults() {
    ScheduledFixture f;
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->modalTitleView()->title(), QStringLiteral("New Scheduled Transaction"));
    QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Create"));
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("New Transaction"));
    QVERIFY(!sheet->remindDaysField()->isEnabled());
    // The row for the second account appears only for a transfer. The label below is tied to the
    // same choice: it reads "From Account:" once the transfer box is ticked.
    QVERIFY(!ScheduledSheetController::rowIsShown(sheet->toAccountRow()));
    QCOMPARE(sheet->accountLabel()->text(), QStringLiteral("Account:"));
    confirm(sheet);

    QCOMPARE(ScheduledItem::countInContext(f.context()), 1);
    ScheduledItem* item = f.itemTitled(QStringLiteral("New Transaction"));
    QVERIFY(item);
    QCOMPARE(item->nextDueDate(), today());
    QCOMPARE(item->repeatType(), QStringLiteral("Month"));
    QCOMPARE(item->repeatInterval(), std::optional<qint64>(1));
    // rules() is an optional, and this asks for no value at all, not for an empty list: without
    // custom days nothing is stored.
    QVERIFY(!item->rules());
    QCOMPARE(item->endsAfter(), std::nullopt);
    QCOMPARE(item->amount(), Decimal(0));
    QCOMPARE(item->account(), f.checking);
    QCOMPARE(item->toAccount(), nullptr);
    QCOMPARE(item->category(), nullptr);
    QCOMPARE(item->reminderDays(), std::nullopt);
    QVERIFY(!item->hasReminded());
    // isNull() is stricter than isEmpty(): a field left blank must be stored as no value, not as
    // an empty text.
    QVERIFY(item->notes().isNull());
    QVERIFY(item->paymentInstructions().isNull());
    // Confirming has to save as well as create the item; nothing may be left pending in the
    // context.
    QVERIFY(!f.context().hasChanges());
    // The new item is selected on the screen.
    QCOMPARE(f.screen()->selectedItems(), QList<ScheduledItem*>{item});
}

void TestScheduledEditor::repeatForms_data() {
    // The enum value as an int, which is also the data of the entry in the repeat popup, so
    // choose() can take it as it is.
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("interval");
    QTest::addColumn<Date>("due");
    // Numbers as in the day popups: for weeks 2 is Monday and 6 is Friday, for months the day
    // itself, with -1 for the last day. An empty list leaves the custom days off.
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<int>("endsAfter"); // 0: never
    QTest::addColumn<QString>("repeatType");
    QTest::addColumn<QString>("rules");
    // The date expected after saving, which differs from due when custom days are set: it moves
    // forward to the first day that fits them. Due on Wednesday 20 March with Monday and Friday
    // chosen, it becomes Friday 22 March.
    QTest::addColumn<Date>("nextDueDate");
    QTest::addColumn<QString>("description");

    const auto day = [](int month, int dayOfMonth) { return Date::dateWithYear_DL(2024, month, dayOfMonth); };
    using S = ScheduledSheetController;
    // 20 March 2024 is a Wednesday.
    QTest::newRow("weekly on Monday and Friday, due a Wednesday")
        << int(S::Weekly) << 1 << day(3, 20) << QList<int>{2, 6} << 0 << "Week"
        << "DIWeek: 2, DIWeek: 6" << day(3, 22) << "Weekly (Custom)";
    // April has no 31st, so the due date falls on its last day, the 30th, while the stored rule
    // keeps 31 for the longer months.
    QTest::newRow("monthly on the 31st, due in April")
        << int(S::Monthly) << 1 << day(4, 10) << QList<int>{31} << 0 << "Month"
        << "DIMonth: 31 Day" << day(4, 30) << "Monthly (Custom)";
    // The last day is stored as -1 and worked out for the month at hand, here 29 February 2024.
    QTest::newRow("monthly on the last day, due in February of a leap year")
        << int(S::Monthly) << 1 << day(2, 10) << QList<int>{-1} << 0 << "Month"
        << "DIMonth: -1 Day" << day(2, 29) << "Monthly (Custom)";
    // The 15th still lies ahead of 3 March, so the date moves within the same month.
    QTest::newRow("monthly on the 15th, due on 3 March")
        << int(S::Monthly) << 1 << day(3, 3) << QList<int>{15} << 0 << "Month"
        << "DIMonth: 15 Day" << day(3, 15) << "Monthly (Custom)";
    // Without custom days the due date stays as entered and no rule is stored. The description
    // names only the interval; the end after 3 is compared separately in the test.
    QTest::newRow("every 2 months, ends after 3")
        << int(S::Monthly) << 2 << day(3, 20) << QList<int>{} << 3 << "Month"
        << "" << day(3, 20) << "Every 2 Months";
    QTest::newRow("every 2 weeks, ends after 1")
        << int(S::Weekly) << 2 << day(3, 20) << QList<int>{} << 1 << "Week"
        << "" << day(3, 20) << "Every 2 Weeks";
    // The empty type stands for an item without repetition. The 1 in the interval column is not
    // entered then, and the test expects no stored interval.
    QTest::newRow("never repeats") << int(S::NoRepeat) << 1 << day(4, 2) << QList<int>{} << 0 << ""
                                   << "" << day(4, 2) << "Never";
}

void TestScheduledEditor::repeatForms() {
    QFETCH(int, repeat);
    QFETCH(int, interval);
    QFETCH(Date, due);
    QFETCH(QList<int>, days);
    QFETCH(int, endsAfter);
    QFETCH(QString, repeatType);
    QFETCH(QString, rules);
    QFETCH(Date, nextDueDate);
    QFETCH(QString, description);

    ScheduledFixture f;
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Repeating"));
    // The due date and the repeat type are set before the custom days, because a change of either
    // removes the day rows. In the other order the days chosen below would be lost.
    sheet->datePicker()->setDateValue(due);
    choose(sheet->repeatTypePopup(), repeat);
    // The interval controls are hidden when nothing repeats, so there is nothing to enter.
    if (repeat != ScheduledSheetController::NoRepeat)
        sheet->repeatIntervalField()->setValue(interval);
    // The toggle button creates the first day row; each further row comes from the add button of
    // the last row, the only row that shows one. For Monday and Friday that is one click on each.
    for (qsizetype index = 0; index < days.size(); ++index) {
        if (index == 0)
            QTest::mouseClick(sheet->repeatRulesToggleButton(), Qt::LeftButton);
        else
            QTest::mouseClick(sheet->onRows().last()->addButton(), Qt::LeftButton);
        // Stops the test if the click made no row, before last() is used to fill it.
        QCOMPARE(sheet->onRows().size(), index + 1);
        choose(sheet->onRows().last()->popup(), days[index]);
    }
    // The count field shows only once the "after" choice is made, so the choice comes first.
    if (endsAfter > 0) {
        choose(sheet->endsPopUp(), ScheduledSheetController::AfterCount);
        sheet->endsAfterField()->setValue(endsAfter);
    }
    // Only the row with Monday and Friday has two days, so one picture is taken in the whole run.
    if (days.size() > 1)
        shelltest::screenshot(sheet, QStringLiteral("scheduled-editor-custom-repeat"));
    confirm(sheet);

    ScheduledItem* item = f.itemTitled(QStringLiteral("Repeating"));
    QVERIFY(item);
    QCOMPARE(item->repeatType(), repeatType.isEmpty() ? QString() : repeatType);
    // No repetition means no interval either, not an interval of 0 or 1.
    QCOMPARE(item->repeatInterval(), repeatType.isEmpty() ? std::nullopt : std::optional<qint64>(interval));
    QStringList stored;
    // An item without rules counts as an empty list here, which joins to the empty text expected
    // in the rows without custom days. Two rules join to a text such as "DIWeek: 2, DIWeek: 6".
    for (const RepeatRule& rule : item->rules().value_or(QList<RepeatRule>{}))
        stored.append(repeat_rules::description(rule));
    QCOMPARE(stored.join(QStringLiteral(", ")), rules);
    QCOMPARE(item->nextDueDate(), nextDueDate);
    QCOMPARE(item->endsAfter(), endsAfter > 0 ? std::optional<qint64>(endsAfter) : std::nullopt);
    QCOMPARE(item->repeatDescription(), description);
    QVERIFY(!f.context().hasChanges()); // saved, so the data model accepted it
}

void TestScheduledEditor::dayPopupsNameTheDays() {
    ScheduledFixture f;
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    // A new item repeats monthly, so the first popup opened lists days of the month.
    QTest::mouseClick(sheet->repeatRulesToggleButton(), Qt::LeftButton);
    const QStringList monthly = popupTitles(sheet->onRows().first()->popup());
    // The last day and the 31 numbered days. As the last day stands at position 0, day n is found
    // at position n in the comparisons below.
    QCOMPARE(monthly.size(), 32);
    QCOMPARE(monthly.mid(0, 5), (QStringList{"last day", "1st day", "2nd day", "3rd day", "4th day"}));
    // 11 to 13 take "th" although they end in 1, 2 and 3; 21 to 23 in the next check take the
    // endings "st", "nd" and "rd".
    QCOMPARE(monthly.mid(11, 3), (QStringList{"11th day", "12th day", "13th day"}));
    QCOMPARE(monthly.mid(21, 4), (QStringList{"21st day", "22nd day", "23rd day", "24th day"}));
    QCOMPARE(monthly.last(), QStringLiteral("31st day"));
    // The change of type discards the monthly day row, so the toggle has to be clicked again to
    // get a weekly one.
    choose(sheet->repeatTypePopup(), ScheduledSheetController::Weekly);
    QTest::mouseClick(sheet->repeatRulesToggleButton(), Qt::LeftButton);
    QCOMPARE(popupTitles(sheet->onRows().first()->popup()),
             (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
    // Today, 15 March 2024, is a Friday.
    QCOMPARE(sheet->onRows().first()->value(), 6);
    cancel(sheet);
}

void TestScheduledEditor::formRowsFollowTheChoices() {
    ScheduledFixture f;
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->repeatIntervalUnit()->text(), QStringLiteral("month"));
    sheet->repeatIntervalField()->setValue(2);
    QCOMPARE(sheet->repeatIntervalUnit()->text(), QStringLiteral("months"));
    // The interval of 2 survives the change from months to weeks, hence the plural in the next
    // check.
    choose(sheet->repeatTypePopup(), ScheduledSheetController::Weekly);
    QCOMPARE(sheet->repeatIntervalUnit()->text(), QStringLiteral("weeks"));
    sheet->repeatIntervalField()->setValue(1);
    QCOMPARE(sheet->repeatIntervalUnit()->text(), QStringLiteral("week"));
    // Measured while the ends row is still shown, for comparison once it is hidden.
    const int repeatingHeight = sheet->height();
    choose(sheet->repeatTypePopup(), ScheduledSheetController::NoRepeat);
    QVERIFY(!ScheduledSheetController::rowIsShown(sheet->repeatControls()));
    QVERIFY(!ScheduledSheetController::rowIsShown(sheet->endsRow()));
    QCOMPARE(sheet->dueDateLabel()->text(), QStringLiteral("Due Date:"));
    QTRY_VERIFY(sheet->height() < repeatingHeight); // the sheet shrinks by the ends row
    // Choosing a repeating type again has to bring back the ends row hidden above, and it sets up
    // the monthly day rows that follow.
    choose(sheet->repeatTypePopup(), ScheduledSheetController::Monthly);
    QVERIFY(ScheduledSheetController::rowIsShown(sheet->endsRow()));

    // Custom days start at the due day: the last day of January, the 15th.
    sheet->datePicker()->setDateValue(Date::dateWithYear_DL(2024, 1, 31));
    QTest::mouseClick(sheet->repeatRulesToggleButton(), Qt::LeftButton);
    QCOMPARE(sheet->onRows().size(), 1);
    // 31 January is offered as "last day", -1, and not as the number 31, so that the repetition
    // keeps to the end of shorter months too.
    QCOMPARE(sheet->onRows().first()->value(), -1);
    QVERIFY(sheet->repeatRulesToggleButton()->isChecked());
    // Changing the due date removes them.
    sheet->datePicker()->setDateValue(Date::dateWithYear_DL(2024, 3, 15));
    QVERIFY(sheet->onRows().isEmpty());
    QVERIFY(!sheet->repeatRulesToggleButton()->isChecked());
    QTest::mouseClick(sheet->repeatRulesToggleButton(), Qt::LeftButton);
    QCOMPARE(sheet->onRows().first()->value(), 15);
    // The only row cannot be removed by itself; the custom days are turned off with the toggle.
    // isVisibleTo() asks whether the button is hidden within the sheet.
    QVERIFY(!sheet->onRows().first()->removeButton()->isVisibleTo(sheet));
    QVERIFY(sheet->onRows().first()->addButton()->isVisibleTo(sheet));

    // last() is read anew for the second click, because the add button moves to the row just
    // added.
    QTest::mouseClick(sheet->onRows().last()->addButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->onRows().last()->addButton(), Qt::LeftButton);
    QCOMPARE(sheet->onRows().size(), 3);
    QCOMPARE(sheet->onRows()[1]->value(), 1); // an added row starts on the 1st
    QStringList labels;
    // With three rows each can be removed, but only the last offers to add another.
    for (OnRow* row : sheet->onRows()) {
        labels.append(row->label()->text());
        QVERIFY(row->removeButton()->isVisibleTo(sheet));
        QCOMPARE(row->addButton()->isVisibleTo(sheet), row == sheet->onRows().last());
    }
    QCOMPARE(labels, (QStringList{"On:", "And On:", "And On:"}));
    // The list closes up after a removal, so index 0 names a different row the second time. Of
    // three rows the one added last remains; it takes over the "On:" label and loses its remove
    // button.
    QTest::mouseClick(sheet->onRows()[0]->removeButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->onRows()[0]->removeButton(), Qt::LeftButton);
    QCOMPARE(sheet->onRows().size(), 1);
    QCOMPARE(sheet->onRows().first()->label()->text(), QStringLiteral("On:"));
    QVERIFY(!sheet->onRows().first()->removeButton()->isVisibleTo(sheet));
    QVERIFY(sheet->onRows().first()->addButton()->isVisibleTo(sheet));
    // A change of repeat type removes them too.
    choose(sheet->repeatTypePopup(), ScheduledSheetController::Weekly);
    QVERIFY(sheet->onRows().isEmpty());

    // Ends after: 10 times at first, "time" for one.
    QVERIFY(!sheet->endsAfterField()->isVisibleTo(sheet));
    // Choosing the count shows its field, already filled with a usable number.
    choose(sheet->endsPopUp(), ScheduledSheetController::AfterCount);
    QVERIFY(sheet->endsAfterField()->isVisibleTo(sheet));
    QCOMPARE(sheet->endsAfterField()->value(), 10);
    QCOMPARE(sheet->timesLabel()->text(), QStringLiteral("times"));
    sheet->endsAfterField()->setValue(1);
    QCOMPARE(sheet->timesLabel()->text(), QStringLiteral("time"));

    // The reminder's days are typed only while it is on, and start at 10.
    QTest::mouseClick(sheet->reminderCheckbox(), Qt::LeftButton);
    QVERIFY(sheet->remindDaysField()->isEnabled());
    // The 3 is there to be discarded: turning the reminder off puts the field back to 10.
    sheet->remindDaysField()->setValue(3);
    QTest::mouseClick(sheet->reminderCheckbox(), Qt::LeftButton);
    QVERIFY(!sheet->remindDaysField()->isEnabled());
    QCOMPARE(sheet->remindDaysField()->value(), 10);
    cancel(sheet);
    // cancel() returns before the sheet has closed, so the count is taken only after this wait. A
    // cancelled new item must leave nothing in the context.
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
}

void TestScheduledEditor::transferShowsAndStoresTheAmount() {
    ScheduledFixture f;
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Move"));
    // A click and not only setFocus(), so that the cursor ends up after the minus sign the field
    // starts with; typing 50 then gives -50.
    QTest::mouseClick(sheet->amountField(), Qt::LeftButton);
    QTRY_VERIFY(sheet->amountField()->hasFocus());
    QTest::keyClicks(sheet->amountField(), QStringLiteral("50"));
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("-50"));
    // For a transfer the sheet shows the amount without its sign: -50 turns into 50 in the field
    // and is stored as -50 again, as money leaving the first account.
    QTest::mouseClick(sheet->isTransferCheckbox(), Qt::LeftButton);
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("50"));
    QCOMPARE(sheet->accountLabel()->text(), QStringLiteral("From Account:"));
    QVERIFY(ScheduledSheetController::rowIsShown(sheet->toAccountRow()));
    sheet->toAccountPopup()->setCurrentIndex(sheet->toAccountPopup()->findText(QStringLiteral("Savings")));
    confirm(sheet);
    ScheduledItem* item = f.itemTitled(QStringLiteral("Move"));
    QVERIFY(item);
    QCOMPARE(item->amount(), test::dec("-50"));
    QCOMPARE(item->toAccount(), f.savings);
    // The table tells a transfer from a payment in its action column, though both have a negative
    // amount.
    QCOMPARE(f.model()
                 ->index(f.rowTitled(QStringLiteral("Move")), ScheduledTableModel::ActionColumn)
                 .data()
                 .toString(),
             QStringLiteral("Transfer"));

    // Turning the transfer off keeps 50, which is then a deposit.
    sheet = openEditSheet(f, QStringLiteral("Move"));
    QVERIFY(sheet);
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("50"));
    // The field showed 50 for the transfer and must not turn back to -50 when the box is cleared.
    QTest::mouseClick(sheet->isTransferCheckbox(), Qt::LeftButton);
    QCOMPARE(sheet->accountLabel()->text(), QStringLiteral("Account:"));
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("50"));
    confirm(sheet);
    // The item from the first save is the one edited, so the pointer fetched before the second
    // sheet still serves.
    QCOMPARE(item->amount(), test::dec("50"));
    QCOMPARE(item->toAccount(), nullptr);
}

void TestScheduledEditor::returnInTheCategoryFieldDoesNotSave() {
    ScheduledFixture f;
    // The category is made and saved before the sheet opens, so that its name is there to be
    // completed.
    f.category(QStringLiteral("Housing"));
    f.save();
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    sheet->categoryField()->lineEdit()->setFocus();
    QTest::keyClicks(sheet->categoryField()->lineEdit(), QStringLiteral("Housing"));
    // The first Return only takes the completed name. The sheet must stay open with nothing
    // stored; the second Return, with the name already taken, confirms.
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    QVERIFY(sheet->isVisible());
    QCOMPARE(ScheduledItem::countInContext(f.context()), 0);
    QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(ScheduledItem::countInContext(f.context()), 1);
    QCOMPARE(f.itemTitled(QStringLiteral("New Transaction"))->category(),
             f.category(QStringLiteral("Housing")));
}

void TestScheduledEditor::editKeepsNotesInstructionsAndLinkApart() {
    ScheduledFixture f;
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-1200", inDays(3), f.checking, QStringLiteral("Month"));
    // Rent has instructions and no link, Power a link and no instructions, so each edit can show
    // that its text did not slip into the other attribute or into the notes.
    rent->setNotes(QStringLiteral("March with parking"));
    rent->setPaymentInstructions(QStringLiteral("Transfer to IBAN DE00 1234"));
    ScheduledItem* power =
        f.item(QStringLiteral("Power"), "-80", inDays(4), f.checking, QStringLiteral("Month"));
    power->setNotes(QStringLiteral("Meter 7"));
    power->setPaymentURL(QStringLiteral("power.example.com/pay"));
    f.save();

    ScheduledSheetController* sheet = openEditSheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QCOMPARE(sheet->modalTitleView()->title(), QStringLiteral("Edit Scheduled Transaction"));
    QCOMPARE(sheet->noteField()->text(), QStringLiteral("March with parking"));
    QCOMPARE(paymentLabel(sheet)->text(), QStringLiteral("Instructions:"));
    QCOMPARE(paymentField(sheet)->text(), QStringLiteral("Transfer to IBAN DE00 1234"));
    // Confirmed without a change: merely opening and saving must write all three texts back as
    // they were.
    confirm(sheet);
    QCOMPARE(rent->notes(), QStringLiteral("March with parking"));
    QCOMPARE(rent->paymentInstructions(), QStringLiteral("Transfer to IBAN DE00 1234"));
    QVERIFY(rent->paymentURL().isNull());

    sheet = openEditSheet(f, QStringLiteral("Power"));
    QVERIFY(sheet);
    QCOMPARE(paymentLabel(sheet)->text(), QStringLiteral("Payment Link:"));
    QCOMPARE(paymentField(sheet)->text(), QStringLiteral("power.example.com/pay"));
    // Typing replaces the selected note. Only the note changes, and the link beside it has to come
    // through the save untouched.
    sheet->noteField()->selectAll();
    QTest::keyClicks(sheet->noteField(), QStringLiteral("Meter 8"));
    confirm(sheet);
    QCOMPARE(power->notes(), QStringLiteral("Meter 8"));
    QCOMPARE(power->paymentURL(), QStringLiteral("power.example.com/pay"));
    QVERIFY(power->paymentInstructions().isNull());
    QVERIFY(!f.context().hasChanges());
}

void TestScheduledEditor::movedDueDateOrNewReminderDaysRemindAgain() {
    ScheduledFixture f;
    QStringList notified;
    // Catches the titles of notifications in a list in place of showing them on the desktop.
    DesktopNotifications::setSenderForTesting(
        [&notified](const QString& title, const QString&) { notified.append(title); });
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-1200", inDays(2), f.checking, QStringLiteral("Month"));
    // Due in 2 days with 3 days' notice, the item is within its reminder period, so only the flag
    // set next keeps it from being announced.
    rent->setReminderDays(3);
    rent->setHasReminded(true); // already reminded of
    f.save();
    // Gives queued work the chance to run first; otherwise an empty list would prove little.
    QCoreApplication::processEvents();
    QVERIFY(notified.isEmpty());

    // Saved unchanged: the reminder already given stays given.
    ScheduledSheetController* sheet = openEditSheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QVERIFY(sheet->reminderCheckbox()->isChecked());
    QCOMPARE(sheet->remindDaysField()->value(), 3);
    confirm(sheet);
    QVERIFY(rent->hasReminded());
    QCoreApplication::processEvents();
    QVERIFY(notified.isEmpty());

    // Moved to another day within the reminder's days: reminded of again.
    sheet = openEditSheet(f, QStringLiteral("Rent"));
    // One day ahead still lies within the 3 days' notice, so the new date calls for a reminder
    // straight away and not later.
    sheet->datePicker()->setDateValue(inDays(1));
    confirm(sheet);
    QCOMPARE(rent->nextDueDate(), inDays(1));
    QTRY_COMPARE(notified, QStringList{QStringLiteral("Rent")});
    // The flag is set again after the notification, so the item is not announced over and over.
    QVERIFY(rent->hasReminded());

    // Another number of days: reminded of again.
    sheet = openEditSheet(f, QStringLiteral("Rent"));
    // Due tomorrow, the item is within 5 days as it was within 3. It is the change of the number
    // that calls for the second notification.
    sheet->remindDaysField()->setValue(5);
    confirm(sheet);
    QCOMPARE(rent->reminderDays(), std::optional<qint64>(5));
    QTRY_COMPARE(notified.size(), 2);
    QVERIFY(!f.context().hasChanges());
    // The sender refers to the local list, so it is taken out before that list goes.
    DesktopNotifications::setSenderForTesting({});
}

void TestScheduledEditor::cancelLeavesTheItemUnchanged() {
    ScheduledFixture f;
    ScheduledItem* rent =
        f.item(QStringLiteral("Rent"), "-1200", inDays(2), f.checking, QStringLiteral("Month"));
    f.save();
    ScheduledSheetController* sheet = openEditSheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    sheet->titleField()->selectAll();
    QTest::keyClicks(sheet->titleField(), QStringLiteral("Changed"));
    // A second change of a different kind: neither the title nor the repeat type may reach the
    // item when the sheet is left with Escape.
    choose(sheet->repeatTypePopup(), ScheduledSheetController::NoRepeat);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());
    QCOMPARE(rent->title(), QStringLiteral("Rent"));
    QCOMPARE(rent->repeatType(), QStringLiteral("Month"));
    QVERIFY(!f.context().hasChanges());
    // The list holds the section headings in brackets along with the items; an item due in 2 days
    // stands under the first week.
    QCOMPARE(f.rowTitles(), (QStringList{"[Within 7 Days]", "Rent"}));
}

void TestScheduledEditor::transactionDroppedOnScheduledOpensTheEditor() {
    ScheduledFixture f;
    Transaction* paid = Transaction::insertInContext(f.context());
    paid->setAccount(f.checking);
    paid->setDate(Date::dateWithYear_DL(2024, 3, 1));
    paid->setTitle(QStringLiteral("Landlord"));
    paid->setAmount(test::dec("-900"));
    f.save();
    // What the sidebar does with a transaction dropped on its Scheduled row.
    MenuCommands::cloneScheduledFrom(paid);
    // The item exists as soon as the command has run, before the sheet is confirmed. The sheet
    // then edits that item.
    ScheduledItem* item = f.itemTitled(QStringLiteral("Landlord"));
    QVERIFY(item);
    // One month on from the transaction's date of 1 March, which lies after today, 15 March.
    QCOMPARE(item->nextDueDate(), Date::dateWithYear_DL(2024, 4, 1));
    QVERIFY(f.screen() && f.screen()->isVisible());
    QCOMPARE(f.screen()->selectedItems(), QList<ScheduledItem*>{item});
    ScheduledSheetController* sheet = f.itemSheet();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->isVisible());
    QCOMPARE(sheet->titleField()->text(), QStringLiteral("Landlord"));
    QCOMPARE(sheet->amountField()->interpretedAmount(), test::dec("-900"));
    confirm(sheet);
    QCOMPARE(item->amount(), test::dec("-900"));
}

void TestScheduledEditor::newItemPreselectsTheFirstAccountOfTheSidebar_data() {
    // Wallet is made third but can stand at 0, 1 or 2. Only position 0 puts it ahead of Checking,
    // so the other two rows expect Checking.
    QTest::addColumn<int>("position"); // in sidebar order of an account made after Checking and Savings
    QTest::addColumn<QString>("preselected");
    QTest::newRow("made last, placed last") << 2 << "Checking";
    QTest::newRow("made last, placed first") << 0 << "Wallet";
    QTest::newRow("made last, placed between") << 1 << "Checking";
}

// The sheet's account is the first in the sidebar's order, whatever order the accounts were made in, also
// when an edit of an item in another account came before.
void TestScheduledEditor::newItemPreselectsTheFirstAccountOfTheSidebar() {
    QFETCH(int, position);
    QFETCH(QString, preselected);
    ScheduledFixture f;
    Account* wallet = f.newAccount(QStringLiteral("Wallet"), QStringLiteral("USD"), "0", QStringLiteral("c"));
    f.save();
    wallet->moveToIndex(position); // as a drag in the sidebar places it
    // An item in Savings, which is first in none of the rows, so an account left over from editing
    // it could not pass for the right one.
    f.item(QStringLiteral("Rent"), "-1200", inDays(3), f.savings, QStringLiteral("Month"));
    f.save();
    ScheduledSheetController* sheet = openEditSheet(f, QStringLiteral("Rent"));
    QVERIFY(sheet);
    QCOMPARE(sheet->accountPopup()->currentText(), QStringLiteral("Savings"));
    // Left without saving; the sheet for the new item must start from its own defaults and not
    // from what this one showed.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!sheet->isVisible());

    sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    QCOMPARE(sheet->accountPopup()->currentText(), preselected);
    // Today and not Rent's date, three days ahead: the date too must not linger from the edit.
    QCOMPARE(sheet->datePicker()->dateValue(), today());
    // Compares the entry's position and not its data, unlike choose(), so this check relies on the
    // repeat types standing in the popup in the order of their values.
    QCOMPARE(sheet->repeatTypePopup()->currentIndex(), int(ScheduledSheetController::Monthly));
    confirm(sheet);
    QCOMPARE(f.itemTitled(QStringLiteral("New Transaction"))->account()->name(), preselected);
}

void TestScheduledEditor::everyTypedFieldIsReadBackFromTheStore_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("toAccount"); // empty: no transfer
    QTest::addColumn<QString>("typedAmount");
    // The field starts with a minus, so typed digits make a payment unless one Backspace removes
    // it first.
    QTest::addColumn<bool>("dropTheMinus"); // a deposit: the pre-typed minus sign erased
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("category");
    // Typed as month/day/year, so 4/2/2024 is 2 April.
    QTest::addColumn<QString>("typedDate");
    QTest::addColumn<Date>("date");
    QTest::addColumn<int>("remindDays"); // 0: no reminder
    QTest::newRow("payment") << "Checking"
                             << ""
                             << "12.34" << false << "-12.34"
                             << "Housing"
                             << "4/2/2024" << Date::dateWithYear_DL(2024, 4, 2) << 5;
    QTest::newRow("deposit") << "Checking"
                             << ""
                             << "2500" << true << "2500"
                             << "Salary"
                             << "3/29/2024" << Date::dateWithYear_DL(2024, 3, 29) << 0;
    // The amount is compared as a number, so the typed 9.5 and the expected -9.50 agree.
    QTest::newRow("payment in euros") << "Savings"
                                      << ""
                                      << "9.5" << false << "-9.50"
                                      << "Housing"
                                      << "12/31/2024" << Date::dateWithYear_DL(2024, 12, 31) << 2;
    // The transfer field shows no minus, so 200 is typed as it is and stored as -200 on Savings.
    // The empty category means that the field is not touched.
    QTest::newRow("transfer") << "Savings"
                              << "Checking"
                              << "200" << false << "-200"
                              << ""
                              << "5/1/2024" << Date::dateWithYear_DL(2024, 5, 1) << 0;
}

// Each field typed in a new item's sheet lands in its own attribute, read back from the store.
void TestScheduledEditor::everyTypedFieldIsReadBackFromTheStore() {
    QFETCH(QString, account);
    QFETCH(QString, toAccount);
    QFETCH(QString, typedAmount);
    QFETCH(bool, dropTheMinus);
    QFETCH(QString, amount);
    QFETCH(QString, category);
    QFETCH(QString, typedDate);
    QFETCH(Date, date);
    QFETCH(int, remindDays);
    ScheduledFixture f;
    f.category(QStringLiteral("Housing"));
    f.category(QStringLiteral("Salary"));
    f.save();
    ScheduledSheetController* sheet = openNewItemSheet(f);
    QVERIFY(sheet);
    typeOver(sheet->titleField(), QStringLiteral("Typed title"));
    sheet->accountPopup()->setCurrentIndex(sheet->accountPopup()->findText(account));
    // The transfer box is ticked before the amount is typed, because ticking it changes the sign
    // of what the field holds.
    if (!toAccount.isEmpty()) {
        QTest::mouseClick(sheet->isTransferCheckbox(), Qt::LeftButton);
        sheet->toAccountPopup()->setCurrentIndex(sheet->toAccountPopup()->findText(toAccount));
    }
    QTest::mouseClick(sheet->amountField(), Qt::LeftButton);
    QTRY_VERIFY(sheet->amountField()->hasFocus());
    QCoreApplication::processEvents(); // the cursor placed after the pre-typed minus, before the keys
    if (dropTheMinus)
        QTest::keyClick(sheet->amountField(), Qt::Key_Backspace);
    QTest::keyClicks(sheet->amountField(), typedAmount);
    typeOver(sheet->datePicker()->lineEdit(), typedDate);
    // Tab moves the focus on, which makes a line edit report that editing is finished, as when a
    // user goes to the next field.
    QTest::keyClick(sheet->datePicker()->lineEdit(), Qt::Key_Tab);
    typeOver(sheet->noteField(), QStringLiteral("Typed note"));
    typeOver(paymentField(sheet), QStringLiteral("Typed instructions"));
    // The field for the days is disabled until the box is ticked, so the click has to come before
    // the typing.
    if (remindDays) {
        QTest::mouseClick(sheet->reminderCheckbox(), Qt::LeftButton);
        typeOver(sheet->remindDaysField(), QString::number(remindDays));
    }
    // The category last: its completion popup keeps the focus while it is open. Return takes the name.
    if (!category.isEmpty()) {
        typeOver(sheet->categoryField()->lineEdit(), category);
        QTest::keyClick(sheet->categoryField()->lineEdit(), Qt::Key_Return);
        QVERIFY(sheet->isVisible());
    }
    confirm(sheet);

    // A second context on the same store reads what was saved. Checking the objects in the
    // fixture's own context would also pass for values that were set but never written.
    std::unique_ptr<ObjectContext> fresh = f.context().store().newContext();
    QVERIFY(fresh);
    const QList<ScheduledItem*> stored = ScheduledItem::allInContext(*fresh);
    QCOMPARE(stored.size(), 1);
    const ScheduledItem* item = stored.first();
    QCOMPARE(item->title(), QStringLiteral("Typed title"));
    QCOMPARE(item->amount(), test::dec(amount.toLatin1().constData()));
    // Compared by name, since the new context has account objects of its own and their pointers
    // differ from the fixture's. A missing account counts as an empty name, which suits the rows
    // without a transfer.
    QCOMPARE(item->account() ? item->account()->name() : QString(), account);
    QCOMPARE(item->toAccount() ? item->toAccount()->name() : QString(), toAccount);
    QCOMPARE(item->category() ? item->category()->name() : QString(), category);
    QCOMPARE(item->nextDueDate(), date);
    QCOMPARE(item->notes(), QStringLiteral("Typed note"));
    QCOMPARE(item->paymentInstructions(), QStringLiteral("Typed instructions"));
    // Text typed into the shared payment field of a new item is stored as instructions, with no
    // link.
    QVERIFY(item->paymentURL().isNull());
    QCOMPARE(item->reminderDays(), remindDays ? std::optional<qint64>(remindDays) : std::nullopt);
    // The repetition was not touched, so the default of a new item has to reach the store along
    // with the typed values.
    QCOMPARE(item->repeatType(), QStringLiteral("Month"));
}

// The tests send mouse and key events to real widgets, for which the main() made here sets up a
// QApplication.
QTEST_MAIN(TestScheduledEditor)
#include "tst_ScheduledEditor.moc"
