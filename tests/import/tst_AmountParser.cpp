#include "import/AmountParser.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

class TestAmountParser : public QObject {
    Q_OBJECT
private slots:
    void readsWritersConventions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("amount");
        QTest::newRow("parentheses with grouping") << "(1,234.56)"
                                                   << "-1234.56";
        QTest::newRow("currency sign and space") << "$ -12.30"
                                                 << "-12.30";
        QTest::newRow("european grouping") << "1.234,56"
                                           << "1234.56";
        QTest::newRow("decimal comma") << "0,5"
                                       << "0.5";
        QTest::newRow("trailing point") << "12."
                                        << "12";
        QTest::newRow("grouping comma only") << "1,234"
                                             << "1234";
        QTest::newRow("grouping and one decimal") << "1,234.5"
                                                  << "1234.5";
        QTest::newRow("several groups") << "1.234.567"
                                        << "1234567";
        QTest::newRow("no digits reads as zero") << "n/a"
                                                 << "0";
        QTest::newRow("trailing zeros beyond cents") << "12.5000"
                                                     << "12.5";
        QTest::newRow("euro sign after") << "-8,40 €"
                                         << "-8.40";
        QTest::newRow("unicode minus sign") << QString::fromUtf8("\u22125.00") << "-5";
        QTest::newRow("en dash") << QString::fromUtf8("\u20133.10") << "-3.1";
        QTest::newRow("small hyphen-minus") << QString::fromUtf8("\uFE637") << "-7";
        QTest::newRow("fullwidth hyphen-minus") << QString::fromUtf8("\uFF0D1,00") << "-1";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662.\u0665\u0660") << "12.5";
        QTest::newRow("leading decimal separator") << ",75"
                                                   << "0.75";
    }
    void readsWritersConventions() {
        QFETCH(QString, text);
        QFETCH(QString, amount);
        QCOMPARE(AmountParser::readAmount(text), dec(amount.toLatin1().constData()));
    }

    // Texts whose separators do not fit a grouping of thousands, or that carry more than cents, are refused
    // rather than read as a much larger number.
    void refusesWhatDoesNotRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString notParsed = QStringLiteral("Amount could not be parsed.");
        const QString decimals = QStringLiteral("Amount could not be parsed: it has more than two decimals.");
        QTest::newRow("minus after the number") << "12.50-" << notParsed;
        QTest::newRow("two minus signs") << "--12.50" << notParsed;
        QTest::newRow("minus inside") << "12-34" << notParsed;
        QTest::newRow("four decimals") << "1234.5678" << decimals;
        QTest::newRow("float noise") << "-12.300000000000001" << decimals;
        QTest::newRow("group of two") << "12,34,567" << notParsed;
        QTest::newRow("empty group") << "1,,234" << notParsed;
        QTest::newRow("more digits than an exact decimal holds")
            << QString(40, QLatin1Char('9')) << notParsed;
    }
    void refusesWhatDoesNotRead() {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const std::optional<ImportException> failure = test::raised([&] { AmountParser::readAmount(text); });
        QVERIFY(failure);
        QCOMPARE(failure->name(), QStringLiteral("DLParseException"));
        QCOMPARE(failure->reason(), reason);
    }

    void missingTextIsAMissingAmount() {
        const std::optional<ImportException> failure =
            test::raised([] { AmountParser::readAmount(std::nullopt); });
        QVERIFY(failure);
        QCOMPARE(failure->reason(), QStringLiteral("Missing amount in record."));
    }
};

QTEST_GUILESS_MAIN(TestAmountParser)
#include "tst_AmountParser.moc"
