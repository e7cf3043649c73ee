/*
 * Checks how amounts are turned into the home currency and what happens when they cannot be. Each
 * row of the data table names a home code, another code, an amount and the expected result, and
 * runs against a new store whose currencies include a rate of zero and a missing rate. One
 * converter serves the whole row, because its memory of pairs already warned about is part of the
 * check. The amount goes through both forms of toHome, which fall back to the unchanged amount,
 * and then through exchange, which reports failure instead.
 */
#include "model/Account.h"
#include "model/Currency.h"
#include "model/HomeCurrency.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTest>

using test::dec;

// The one rule every home-currency figure follows: equal codes pass unchanged, different rates convert
// and round plainly to cents, and an amount that cannot be converted stays as it is with one warning per
// pair of codes, however many figures of that pair one computation converts.
class TestHomeCurrency : public QObject {
    Q_OBJECT

private slots:
    void oneRuleForEveryFigure_data() {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("converts"); // false: left as it is, with a warning

        QTest::newRow("equal codes are not rounded") << "USD"
                                                     << "USD"
                                                     << "1.005"
                                                     << "1.005" << true;
        // The rates are stored as "1" and "1.0000", so they must be compared by value and not by
        // their text. The third decimal of -0.015 survives because no conversion takes place.
        QTest::newRow("equal rates are not rounded") << "USD"
                                                     << "USX"
                                                     << "-0.015"
                                                     << "-0.015" << true;
        // The amount is multiplied by the home rate and divided by the other one: -1.00 * 1 / 3 =
        // -0.333..., which rounds to -0.33.
        QTest::newRow("different rates round plain") << "USD"
                                                     << "TRE"
                                                     << "-1.00"
                                                     << "-0.33" << true;
        // -0.335 * 3 / 1 = -1.005 lies exactly between two cents. Rounding half to even would give
        // -1.00, so this row pins the direction.
        QTest::newRow("half a cent away from zero") << "TRE"
                                                    << "USD"
                                                    << "-0.335"
                                                    << "-1.01" << true;
        QTest::newRow("currency without record") << "USD"
                                                 << "XTS"
                                                 << "-4.44"
                                                 << "-4.44" << false;
        QTest::newRow("home currency without record") << "GBP"
                                                      << "EUR"
                                                      << "5.00"
                                                      << "5.00" << false;
        QTest::newRow("rate of zero") << "USD"
                                      << "ZER"
                                      << "7.00"
                                      << "7.00" << false;
        QTest::newRow("no rate") << "USD"
                                 << "NOR"
                                 << "-8.00"
                                 << "-8.00" << false;
    }
    void oneRuleForEveryFigure() {
        QFETCH(QString, home);
        QFETCH(QString, from);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        QFETCH(bool, converts);
        test::FixtureStore db;
        db.currency("USD", "1");
        db.currency("USX", "1.0000");
        db.currency("EUR", "0.5");
        db.currency("TRE", "3");
        db.currency("ZER", "0");
        // Here the record exists and only its rate is absent, unlike XTS and GBP, which have no
        // record in this store.
        db.currency("NOR", "1")->setRate(std::nullopt);
        db.setHomeCurrency(home);
        Account* account = db.account("Account", from);
        const Decimal value = dec(amount.toLatin1().constData());

        // The expectation has to be set before the calls and absorbs a single message. With
        // failOnWarning below, a second warning from the later calls fails the row, and so does a
        // warning that does not come at all. For XTS the text must name "XTS" first and "USD"
        // after it.
        if (!converts)
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral("^WARNING: .*\"%1\".*\"%2\"").arg(from, home)));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        HomeCurrency converter(*db.context);
        QCOMPARE(converter.toHome(value, from, "figure"), dec(expected.toLatin1().constData()));
        QCOMPARE(converter.toHome(value, account, "figure"), dec(expected.toLatin1().constData()));
        QCOMPARE(converter.toHome(value, nullptr, "figure"), value); // in no currency at all

        // Paying a transfer must not fall back: it gets the reason instead of an amount.
        const ExchangeResult exchanged = converter.exchange(value, from, home);
        QCOMPARE(exchanged.ok(), converts);
        if (converts)
            QCOMPARE(*exchanged.amount, dec(expected.toLatin1().constData()));
    }
};

QTEST_GUILESS_MAIN(TestHomeCurrency)
#include "tst_HomeCurrency.moc"
