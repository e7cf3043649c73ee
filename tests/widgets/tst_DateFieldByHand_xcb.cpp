// A date field used by keyboard and mouse after a day was typed into it: the keys that step take the typed
// day as their start, Page Up and Page Down go opposite ways, Tab takes the typed day, a click on a day of
// the calendar takes that day, and a refused day never lets the window go on with the day shown before.

#include "support/SeamGuard.h"
#include "widgets/DLDatePicker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// A window with the field, a field after it and a button that ends the window only when every typed day
// in it is a day, as the application's sheets do.
struct Window {
    QDialog dialog;
    DLDatePicker* picker = new DLDatePicker(&dialog);
    QLineEdit* next = new QLineEdit(&dialog);
    QPushButton* confirm = new QPushButton(QStringLiteral("OK"), &dialog);

    Window() {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(picker);
        layout->addWidget(next);
        layout->addWidget(confirm);
        QObject::connect(confirm, &QPushButton::clicked, &dialog, [this] {
            if (DLDatePicker::commitTypedDaysIn(&dialog))
                dialog.accept();
        });
        dialog.resize(360, 320);
        picker->setDate(QDate(2024, 3, 15));
    }
    bool show() {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        picker->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([this] { return picker->lineEdit()->hasSelectedText(); });
    }
    void type(const QString& text) { QTest::keyClicks(picker->lineEdit(), text); }
    // A refused text is marked in red, apart from the text colour of the window.
    bool showsRefused() const {
        return picker->lineEdit()->palette().color(QPalette::Text) != dialog.palette().color(QPalette::Text);
    }
};
} // namespace

class tst_DateFieldByHand_xcb : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    void init() {
        seams_.emplace();
        seams_->setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
        seams_->setLocale(QStringLiteral("en_US"));
    }
    void cleanup() { seams_.reset(); }

    void aKeyAfterTypingStepsFromTheTypedDay_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("day");
        // Typed: 10 May 2025; shown before: 15 March 2024.
        QTest::newRow("Up, a day later") << int(Qt::Key_Up) << QDate(2025, 5, 11);
        QTest::newRow("Down, a day earlier") << int(Qt::Key_Down) << QDate(2025, 5, 9);
        QTest::newRow("Page Up, a month later") << int(Qt::Key_PageUp) << QDate(2025, 6, 10);
        QTest::newRow("Page Down, a month earlier") << int(Qt::Key_PageDown) << QDate(2025, 4, 10);
        QTest::newRow("Tab, the typed day") << int(Qt::Key_Tab) << QDate(2025, 5, 10);
    }
    void aKeyAfterTypingStepsFromTheTypedDay() {
        QFETCH(int, key);
        QFETCH(QDate, day);
        Window window;
        QVERIFY(window.show());
        window.type(QStringLiteral("5/10/2025"));
        QTest::keyClick(window.picker->lineEdit(), Qt::Key(key));
        QCOMPARE(window.picker->date(), day);
        QVERIFY(!window.showsRefused());
        if (key == Qt::Key_Tab)
            QCOMPARE(QApplication::focusWidget(), window.next);
    }

    void aClickOnADayOfTheCalendarTakesIt() {
        Window window;
        QVERIFY(window.show());
        QTest::keyClick(window.picker->lineEdit(), Qt::Key_Down, Qt::AltModifier);
        QCalendarWidget* calendar = window.picker->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        auto* days = calendar->findChild<QTableView*>();
        QVERIFY(days);
        // The cell of the 20th of the month shown: the numbers of the month's own days are its only
        // cells with that text in the rows after the first.
        QModelIndex twentieth;
        for (int row = 1; row < days->model()->rowCount() && !twentieth.isValid(); ++row)
            for (int column = 0; column < days->model()->columnCount(); ++column) {
                const QModelIndex cell = days->model()->index(row, column);
                if (cell.data().toString() == QLatin1String("20")) {
                    twentieth = cell;
                    break;
                }
            }
        QVERIFY(twentieth.isValid());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(twentieth).center());
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(window.picker->date(), QDate(2024, 3, 20));
        QCOMPARE(QApplication::focusWidget(), window.picker->lineEdit());
    }

    // The window's button, clicked with a day that is no day in the field, keeps the window open on that
    // text, with the focus back in the field, and takes nothing.
    void aRefusedDayStopsTheWindowsButton() {
        Window window;
        QVERIFY(window.show());
        QSignalSpy accepted(&window.dialog, &QDialog::accepted);
        window.type(QStringLiteral("2/31/2025"));
        QTest::mouseClick(window.confirm, Qt::LeftButton);
        QCOMPARE(accepted.size(), 0);
        QVERIFY(window.dialog.isVisible());
        QCOMPARE(window.picker->date(), QDate(2024, 3, 15));
        QVERIFY(window.showsRefused());
        QTRY_COMPARE(QApplication::focusWidget(), window.picker->lineEdit());

        // A good day typed over it is taken by the same click.
        window.type(QStringLiteral("2/28/2025"));
        QTest::mouseClick(window.confirm, Qt::LeftButton);
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(window.picker->date(), QDate(2025, 2, 28));
    }
};

QTEST_MAIN(tst_DateFieldByHand_xcb)
#include "tst_DateFieldByHand_xcb.moc"
