// The older navigation column: arrows, amounts written from the exact decimal, layout on either side,
// sizing, and selection by the release alone.

#include "model/General.h"
#include "shell/controls/Sidebar.h"
#include "shell/controls/SidebarButton.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

// Checks a single button's arrow and amount, then how the column places and sizes its buttons, and
// finally how a release changes the selection.
class tst_SidebarColumn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The provider is shared by the whole program, so the home currency is fixed before any
        // amount is written. The expected "$" texts depend on it, and cleanupTestCase() takes it
        // away again.
        General::setHomeCurrencyCodeProvider([] { return QStringLiteral("USD"); });
    }
    void cleanupTestCase() { General::setHomeCurrencyCodeProvider({}); }

    void arrowsAndAmounts_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("income");
        QTest::addColumn<bool>("colorCoded");
        QTest::addColumn<bool>("cents");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QString>("subtitle");
        // Zero has no sign to go by, so the income flag decides: down without it, and up in the
        // next row.
        QTest::newRow("zero counts as down") << "0" << false << false << true << "downArrow"
                                             << "$0.00";
        QTest::newRow("zero income is up") << "0" << true << false << true << "upArrow"
                                           << "$0.00";
        // The income flag is off, yet the arrow points up: in the colour-coded rows the sign of
        // the amount gives the direction.
        QTest::newRow("a gain, colour-coded") << "12.5" << false << true << true << "greenUpArrow"
                                              << "$12.50";
        // The minus sign is not written, as the arrow already tells the direction. Without cents,
        // 1234.56 is rounded to 1,235 rather than cut off to 1,234.
        QTest::newRow("a loss in whole units") << "-1234.56" << false << true << false << "redDownArrow"
                                               << "$1,235";
        // 16777217 is 2 to the power of 24 plus 1, the first whole number that a 32-bit float
        // cannot hold. Going through a float would show 16,777,216 and lose the cent too.
        QTest::newRow("more digits than a float holds")
            << "-16777217.01" << false << false << true << "downArrow"
            << "$16,777,217.01";
    }
    void arrowsAndAmounts() {
        QFETCH(QString, amount);
        QFETCH(bool, income);
        QFETCH(bool, colorCoded);
        QFETCH(bool, cents);
        QFETCH(QString, arrow);
        QFETCH(QString, subtitle);
        SidebarButton button;
        // The parsed result is dereferenced directly, so the amount in a row has to be text that
        // parses as a decimal.
        button.setAmount(*Decimal::fromString(amount));
        button.setIsIncome(income);
        button.setColorCoded(colorCoded);
        button.setShowCents(cents);
        QCOMPARE(button.arrow(), arrow);
        QCOMPARE(button.subtitle(), subtitle);
        QCOMPARE(button.idealSize().height(), SidebarButton::kHeight);
    }

    void layoutOnEitherSideAndSizing() {
        Sidebar column;
        column.resize(200, 400);
        auto* short_ = new SidebarButton;
        short_->setTitle(QStringLiteral("Food"));
        auto* long_ = new SidebarButton;
        long_->setTitle(QStringLiteral("Entertainment and Holidays"));
        long_->setAmount(test::dec("-99.99"));
        column.addButton(short_);
        column.addButton(long_);
        // Buttons are 199 wide in a column of 200, which leaves one pixel free at the right. Each
        // is 54 high, so the second starts at 54 and the bottom is at 108.
        QCOMPARE(short_->geometry(), QRect(0, 0, 199, 54));
        QCOMPARE(long_->geometry(), QRect(0, 54, 199, 54));
        QCOMPARE(column.buttonsBottom(), 108);
        column.setOnLeft(false);
        // The buttons are laid out again before the geometry is read. On the other side the free
        // pixel moves to the left edge, so x becomes 1.
        column.layoutButtons();
        QCOMPARE(long_->geometry().x(), 1);

        // With the savings footer off, the buttons alone decide the ideal width: the widest one
        // plus the free pixel.
        column.setShowOverallSavings(false);
        QCOMPARE(column.idealWidth(), long_->idealSize().width() + 1);
        QVERIFY(long_->idealSize().width() > short_->idealSize().width());
        column.setShowOverallSavings(true);
        column.setOverallSavings(test::dec("-123456789.5"));
        // The loss is told by the prefix, so the amount is written without a minus sign.
        QCOMPARE(column.savingsPrefix(), QStringLiteral("Loss: "));
        QCOMPARE(column.savingsAmount(), QStringLiteral("$123,456,789.50"));
        // Only a lower bound: the column must at least have room for the prefix and 28 more
        // pixels.
        QVERIFY(column.idealWidth() >= QFontMetrics(column.font()).horizontalAdvance("Loss: ") + 28);
        // Fitting changes the width alone; the height stays at the 400 set above.
        QCOMPARE(column.sizeToFit(), QSize(column.idealWidth(), 400));
        column.setOverallSavings(test::dec("10"));
        QCOMPARE(column.savingsPrefix(), QStringLiteral("Savings: "));

        Sidebar empty;
        QCOMPARE(empty.buttonsBottom(), 0);
        QVERIFY(!empty.grab().isNull()); // a footer without an amount draws nothing
    }

    void theReleaseSelectsWhereverItHappens() {
        Sidebar column;
        column.resize(200, 200);
        auto* first = new SidebarButton;
        auto* second = new SidebarButton;
        column.addButton(first);
        column.addButton(second);
        column.show();
        QSignalSpy clicks(second, &SidebarButton::clicked);
        QTest::mousePress(second, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!second->isSelected());                                    // the press alone does nothing
        // The point is far beyond the 200 by 200 column, yet the button that took the press must
        // still select itself and report one click.
        QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(500, 500)); // dragged off first
        QVERIFY(second->isSelected());
        QCOMPARE(column.selectedButton(), second);
        QCOMPARE(clicks.size(), 1);
        // Selecting one button has to clear the other, so that the column never shows two as
        // selected.
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(first->isSelected());
        QVERIFY(!second->isSelected());
    }
};

QTEST_MAIN(tst_SidebarColumn)
#include "tst_SidebarColumn.moc"
