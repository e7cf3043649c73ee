/*
 * Checks that amountKey() gives an amount's text the same key as the Decimal parsed from it, and
 * gives none exactly when Decimal::fromString() gives none. The test runs once per listed text and
 * takes Decimal's own parse as the reference, so no row states an expected key.
 */
#include "import/BankLineKeys.h"

#include <QtTest>

// Lets addColumn and QFETCH carry std::string through Qt's metatype system; it has to stand at
// global scope, before its first use.
Q_DECLARE_METATYPE(std::string)

// A stored amount's text gives the key of the decimal it reads as, whether it is read the short way
// (whole cents) or through a Decimal.
class TestBankLineKeys : public QObject {
    Q_OBJECT
private slots:
    void aStoredAmountsKeyIsItsDecimalsKey_data() {
        QTest::addColumn<std::string>("text");
        for (const char* text : {"-30.46",
                                 "0",
                                 "-0",
                                 "-0.00",
                                 "12.5",
                                 "007.10",
                                 "5",
                                 "-5.00",
                                 "999999999999999.99",
                                 "1234567890123456",
                                 "-1234567890123456789",
                                 "1.005",
                                 "0.001",
                                 "1e2",
                                 "-2.5E-1",
                                 ".5",
                                 "1.",
                                 "+5",
                                 "12345678901234567890123456789012.34",
                                 "",
                                 "-",
                                 "--5",
                                 "1.2.3",
                                 "abc",
                                 "1e",
                                 "5 "})
            QTest::newRow(*text ? text : "(empty)") << std::string(text);
    }
    void aStoredAmountsKeyIsItsDecimalsKey() {
        QFETCH(std::string, text);
        const std::optional<Decimal> decimal = Decimal::fromString(text);
        const std::optional<AmountKey> key = amountKey(std::string_view(text));
        // Presence is compared first, so *key below is read only when it holds a value. "1.005",
        // for instance, is not whole cents, yet must reach its Decimal's key.
        QCOMPARE(key.has_value(), decimal.has_value());
        if (decimal)
            QVERIFY(*key == amountKey(*decimal));
    }
};

QTEST_GUILESS_MAIN(TestBankLineKeys)
#include "tst_BankLineKeys.moc"
