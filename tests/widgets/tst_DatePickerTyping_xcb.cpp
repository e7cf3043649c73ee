// Dates typed whole into a date field, key by key, as a person types them in each region's own form.

#include "support/KeyboardTyping.h"
#include "support/SeamGuard.h"
#include "widgets/DLDatePicker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// Types dates into a DLDatePicker in a shown, active window and checks what the field then holds:
// its day, its text, its marking and the signals sent. In typedDay the row's expected date picks
// the path: a valid one must be taken and the Return passed on to the dialog, an invalid one must
// leave the old day in place and the dialog open. The other tests edit text shown in a region's
// own digits, and step by keys before picking in the calendar. Each test sets the locale on the
// guard made by init before it builds its picker.
class tst_DatePickerTyping_xcb : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

    // Differs from every valid day in the typedDay table, so a typed day that is taken must change
    // the date, and a refused one can be told by the date staying here.
    static QDate shownBefore() { return QDate(2024, 3, 15); }
    // A refused text is marked in red, apart from the text colour of everything around the field.
    static bool showsRefused(const DLDatePicker& picker) {
        // Any difference in colour counts as marked; the shade itself is not checked.
        return picker.lineEdit()->palette().color(QPalette::Text) != picker.palette().color(QPalette::Text);
    }

private slots:
    // Qt Test runs this before every data row, so each row starts with a new guard. The fixed
    // clock gives the rows without a year their answer: "12/3" can only be expected in 2026
    // because now is 1 June 2026.
    void init() {
        seams_.emplace();
        seams_->setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
    }
    // Runs after a failed row too, so the guard ends even when a QCOMPARE has returned early.
    void cleanup() { seams_.reset(); }

    void typedDay_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected"); // invalid: refused

        // The same digits read in two orders: 12/3/26 is 3 December where the month comes first
        // and 12 March where the day does. A row that reads in the wrong order therefore gets a
        // real but different day, and fails.
        const QDate march12(2026, 3, 12);
        const QDate december3(2026, 12, 3);
        QTest::newRow("en_US short form") << "en_US"
                                          << "12/3/26" << december3;
        QTest::newRow("en_US leading zeros, full year") << "en_US"
                                                        << "12/03/2026" << december3;
        QTest::newRow("en_US dashes") << "en_US"
                                      << "12-3-2026" << december3;
        // Without separators the digits are cut in the region's order, here 12, 03 and 2026; the
        // six digits of the French row are cut 12, 03 and 26, day first.
        QTest::newRow("en_US eight digits") << "en_US"
                                            << "12032026" << december3;
        // Against the clock's 2026, 76 is read as 1976 and not 2076, while 45 in the next row is
        // read as 2045, 19 years ahead.
        QTest::newRow("en_US two-digit year of the last century") << "en_US"
                                                                  << "7/4/76" << QDate(1976, 7, 4);
        QTest::newRow("en_US two-digit year ahead") << "en_US"
                                                    << "1/2/45" << QDate(2045, 1, 2);
        QTest::newRow("en_US leap day") << "en_US"
                                        << "2/29/2024" << QDate(2024, 2, 29);
        QTest::newRow("en_US no leap day") << "en_US"
                                           << "2/29/2025" << QDate();
        // Refused although 13 January would be a day: the numbers are not swapped to make a bad
        // month fit.
        QTest::newRow("en_US month 13") << "en_US"
                                        << "13/1/2026" << QDate();
        QTest::newRow("en_US 31 April") << "en_US"
                                        << "4/31/2026" << QDate();
        // A year in front means year, month, day in every region, so this is 3 December and not 12
        // March.
        QTest::newRow("en_US year first") << "en_US"
                                          << "2026-12-03" << december3;
        QTest::newRow("en_US without the year") << "en_US"
                                                << "12/3" << december3;
        QTest::newRow("en_US one number") << "en_US"
                                          << "12" << QDate();
        QTest::newRow("en_US letters") << "en_US"
                                       << "soon" << QDate();
        QTest::newRow("en_GB day first") << "en_GB"
                                         << "12/03/2026" << march12;
        QTest::newRow("en_GB no leading zeros") << "en_GB"
                                                << "12/3/26" << march12;
        QTest::newRow("en_GB 31 February") << "en_GB"
                                           << "31/02/2026" << QDate();
        // The day comes first, so this is 1 October; the Japanese row types the same text and gets
        // 10 January.
        QTest::newRow("en_GB without the year") << "en_GB"
                                                << "1/10" << QDate(2026, 10, 1);
        QTest::newRow("de_DE points") << "de_DE"
                                      << "12.03.2026" << march12;
        QTest::newRow("de_DE short") << "de_DE"
                                     << "12.3.26" << march12;
        QTest::newRow("de_DE slashes") << "de_DE"
                                       << "12/3/2026" << march12;
        QTest::newRow("de_DE year first") << "de_DE"
                                          << "2026-03-12" << march12;
        QTest::newRow("de_DE 30 February") << "de_DE"
                                           << "30.2.2026" << QDate();
        QTest::newRow("de_DE without the year") << "de_DE"
                                                << "10.1." << QDate(2026, 1, 10);
        QTest::newRow("de_DE without the year or its point") << "de_DE"
                                                             << "3.1" << QDate(2026, 1, 3);
        QTest::newRow("de_DE without the year, no such day") << "de_DE"
                                                             << "30.2." << QDate();
        QTest::newRow("ja_JP without the year") << "ja_JP"
                                                << "1/10" << QDate(2026, 1, 10);
        QTest::newRow("fr_FR slashes") << "fr_FR"
                                       << "12/03/2026" << march12;
        QTest::newRow("fr_FR six digits") << "fr_FR"
                                          << "120326" << march12;
        QTest::newRow("fr_FR day 32") << "fr_FR"
                                      << "32/01/2026" << QDate();
    }

    void typedDay() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        seams_->setLocale(locale);

        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* picker = new DLDatePicker(&window);
        auto* next = new QLineEdit(&window);
        auto* confirm = new QPushButton(QStringLiteral("OK"), &window);
        // A Return that the field lets through clicks this button and accepts the dialog, so the
        // accepted count tells whether the key went past the field.
        confirm->setDefault(true);
        connect(confirm, &QPushButton::clicked, &window, &QDialog::accept);
        layout->addWidget(picker);
        layout->addWidget(next);
        layout->addWidget(confirm);
        picker->setDate(shownBefore());
        // The shown day in the region's own form. It serves twice: as the selection to wait for,
        // and at the end as a good day to type over a refused one.
        const QString before = picker->lineEdit()->text();
        QSignalSpy accepted(&window, &QDialog::accepted);
        // Made after setDate, so that the first day set is not counted.
        QSignalSpy changed(picker, &DLDatePicker::dateChanged);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The field takes the focus with its whole day selected: what is typed replaces it.
        picker->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(picker->lineEdit()->selectedText(), before);
        // Sent to whichever widget has the focus, as real keys are, so a field that failed to take
        // the focus fails the row.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        if (expected.isValid()) {
            QCOMPARE(picker->date(), expected);
            // Half-typed text must not be reported: "7/4/76" passes through "7/4", which alone
            // would be 4 July 2026 and would make a second change.
            QCOMPARE(changed.size(), 1);
            QVERIFY(!showsRefused(*picker));
            // The typed form gives way to the display form: "12-3-2026" and "12/3/26" end as the
            // same text.
            QCOMPARE(picker->lineEdit()->text(),
                     QLocale(locale).toString(expected, DLDatePicker::displayFormatFor(QLocale(locale))));
            QTRY_COMPARE(accepted.size(), 1); // the Return went on to the window's default button
        } else {
            // Refused where it stands, visibly: the text stays, marked, and the day is not another one.
            QCOMPARE(picker->date(), shownBefore());
            QCOMPARE(changed.size(), 0);
            QCOMPARE(picker->lineEdit()->text(), typed);
            QVERIFY(showsRefused(*picker));
            QVERIFY(!picker->lineEdit()->toolTip().isEmpty());
            QCOMPARE(accepted.size(), 0);
            QVERIFY(window.isVisible());
            if (QByteArray(QTest::currentDataTag()) == "en_GB 31 February")
                test::screenshotOfScreen(&window, QStringLiteral("date-field-refused"));
            // Leaving the field keeps the refusal; typing a good day clears it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // A refusal does not hold the focus: Tab still moves on to the next field.
            QCOMPARE(QApplication::focusWidget(), next);
            QVERIFY(showsRefused(*picker));
            picker->setFocus(Qt::BacktabFocusReason);
            QTRY_VERIFY(picker->lineEdit()->hasSelectedText());
            // This is the day the picker already holds, so the mark has to clear even though the
            // date does not change.
            QTest::keyClicks(QApplication::focusWidget(), before);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(!showsRefused(*picker));
        }
    }

    // The text a field shows is in the region's own digits; a person who changes one of them keeps the
    // rest of the text, which must still read, digits outside the Basic Multilingual Plane too.
    void editedShownTextReadsBack_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("edited"); // 14 March 2024 with its last digit made a five
        // In the first three rows the last digit belongs to the year, so 2024 becomes 2025; in the
        // Persian row it belongs to the day, so 14 becomes 15.
        QTest::newRow("Chakma") << "ccp_BD" << QDate(2025, 3, 14);
        QTest::newRow("Adlam") << "ff_Adlm_GN" << QDate(2025, 3, 14);
        QTest::newRow("Egyptian Arabic") << "ar_EG" << QDate(2025, 3, 14);
        QTest::newRow("Persian, day last") << "fa_IR" << QDate(2024, 3, 15);
    }

    void editedShownTextReadsBack() {
        QFETCH(QString, locale);
        QFETCH(QDate, edited);
        seams_->setLocale(locale);
        QDialog window;
        auto* layout = new QVBoxLayout(&window);
        auto* picker = new DLDatePicker(&window);
        layout->addWidget(picker);
        picker->setDate(QDate(2024, 3, 14));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QLocale region(locale);
        const QString shown = picker->lineEdit()->text();
        QCOMPARE(shown, region.toString(QDate(2024, 3, 14), DLDatePicker::displayFormatFor(region)));
        // Both 14 and 2024 contain a four, so a field showing Latin digits would be caught here
        // instead of passing without testing the region's own.
        QVERIFY2(!shown.contains(QLatin1Char('4')), qPrintable(shown)); // the region's own digits

        // The last digit goes, and the region's five takes its place, as an input method sends it.
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->lineEdit()->hasSelectedText());
        // End drops the selection and goes behind the last digit; without it Backspace would
        // delete the whole text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        const QString five = region.toString(5);
        // The digit travels as the event's text, with no key code for it. A Chakma or Adlam digit
        // takes two QChars, and one event keeps the pair together.
        QTest::sendKeyEvent(QTest::Press, QApplication::focusWidget(), Qt::Key_unknown, five, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_unknown, five,
                            Qt::NoModifier);
        // Chops as many QChars as the region's four takes, two for Chakma and Adlam, so a
        // Backspace that removed half a pair fails here.
        QCOMPARE(picker->lineEdit()->text(), shown.chopped(region.toString(4).size()) + five);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!showsRefused(*picker));
        QCOMPARE(picker->date(), edited);
        QCOMPARE(picker->lineEdit()->text(), region.toString(edited, DLDatePicker::displayFormatFor(region)));
    }

    void arrowsStepAndCalendarPicks() {
        seams_->setLocale(QStringLiteral("en_US"));
        QWidget window; // room below the field for the calendar, for the screenshot
        window.resize(360, 320);
        // Declared after its parent window, so it is destroyed first and the window does not
        // delete it again.
        DLDatePicker picker(&window);
        picker.move(10, 10);
        // Chosen so that the steps cross borders: Up goes to 1 February, Page Down back to 1
        // January, and Down into the year before, 31 December 2023.
        picker.setDate(QDate(2024, 1, 31));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        picker.setFocus();
        QTest::keyClick(picker.lineEdit(), Qt::Key_Up);
        QCOMPARE(picker.date(), QDate(2024, 2, 1));
        QTest::keyClick(picker.lineEdit(), Qt::Key_PageDown);
        QCOMPARE(picker.date(), QDate(2024, 1, 1));
        QTest::keyClick(picker.lineEdit(), Qt::Key_Down);
        QCOMPARE(picker.date(), QDate(2023, 12, 31));

        // The button opens the calendar, weeks from Monday; a click on a day takes it.
        auto* button = picker.findChild<QAbstractButton*>();
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCalendarWidget* calendar = picker.calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        // Monday holds even under en_US, where the week starts on Sunday.
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        QCOMPARE(calendar->selectedDate(), QDate(2023, 12, 31));
        test::screenshotOfScreen(&window, QStringLiteral("date-field-calendar"));
        calendar->setFocus();
        // The pick is made by keys: Left goes from the selected 31 December to the 30th, and
        // Return takes it and closes the calendar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(picker.date(), QDate(2023, 12, 30));
    }
};

QTEST_MAIN(tst_DatePickerTyping_xcb)
#include "tst_DatePickerTyping_xcb.moc"
