/*
 * Checks CurrencyList::fromData, which turns property list bytes, XML or binary, into currency
 * entries and a timestamp. Reading is all or nothing: the result is either a complete list or no
 * value together with a reason. The first two tests read the bundled file, and the others build
 * their input from listXml and entry, so that one detail can be varied at a time. Rates are
 * compared as exact decimals, never as floating-point numbers.
 */
#include "model/CurrencyList.h"

#include "support/ProcessRegion.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QtTest>

#include <plist/plist.h>

using test::dec;

namespace {

// The timestamp is passed as key and element together, so a test can leave out the whole pair with
// an empty text. ratesBody goes in as it is, which allows malformed entries.
QByteArray listXml(const QByteArray& ratesBody,
                   const QByteArray& timestamp = "<key>timestamp</key><date>2024-03-01T12:00:00Z</date>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict><key>rates</key><array>" +
           ratesBody + "</array>" + timestamp + "</dict></plist>\n";
}

// rateElement brings its own tag, because the tests vary the type of the rate (real, integer,
// string) as well as its value.
QByteArray entry(const QByteArray& code, const QByteArray& name, const QByteArray& rateElement) {
    return "<dict><key>code</key><string>" + code + "</string><key>name</key><string>" + name +
           "</string><key>rate</key>" + rateElement + "</dict>";
}

} // namespace

class TestCurrencyList : public QObject {
    Q_OBJECT
private slots:
    // Checks the shipped file itself: it must parse, hold more than 140 currencies and name no
    // code twice. If parsing fails, the reason becomes the test's message.
    void bundledListIsWholeAndHoldsTheDollar() {
        QString reason;
        std::optional<CurrencyList> list =
            CurrencyList::fromData(test::readFile(CurrencyList::bundledListPath()), &reason);
        QVERIFY2(list.has_value(), qPrintable(reason));
        QVERIFY(list->entries.size() > 140);
        QSet<QString> codes;
        for (const CurrencyListEntry& e : list->entries) {
            QVERIFY2(!codes.contains(e.code), qPrintable(e.code));
            codes.insert(e.code);
        }
        auto dollar = std::find_if(list->entries.begin(), list->entries.end(),
                                   [](const CurrencyListEntry& e) { return e.code == QLatin1String("USD"); });
        // The search result is checked before it is used, since reading through end() would be
        // undefined.
        QVERIFY(dollar != list->entries.end());
        QCOMPARE(dollar->name, QStringLiteral("US Dollar"));
        QCOMPARE(dollar->rate, dec("1"));
        // Bound to the shipped file: a bundled list with a different timestamp needs this line
        // changed too.
        QCOMPARE(list->timestamp, QDateTime(QDate(2024, 1, 2), QTime(0, 0), QTimeZone::utc()));
        // Names with markup characters survive the XML form.
        auto trinidad =
            std::find_if(list->entries.begin(), list->entries.end(),
                         [](const CurrencyListEntry& e) { return e.code == QLatin1String("TTD"); });
        QVERIFY(trinidad != list->entries.end());
        QCOMPARE(trinidad->name, QStringLiteral("Trinidad & Tobago Dollar"));
    }

    // A person whose region writes a decimal comma gets the same list, so the first run can seed it.
    void bundledListReadsTheSameInADecimalCommaRegion() {
        // Read before the region changes, as the reference for the second reading.
        const std::optional<CurrencyList> inC =
            CurrencyList::fromData(test::readFile(CurrencyList::bundledListPath()));
        QVERIFY(inC.has_value());
        // From here on the process writes decimals with a comma. A locale-dependent number reader
        // would stop at the point and take 0.376 for 0.
        test::ProcessRegion german("de_DE.UTF-8");
        // A machine without this region fails the test instead of skipping it, so the check cannot
        // silently drop out.
        if (!german.entered())
            QFAIL(german.failure());
        QString reason;
        const std::optional<CurrencyList> inGerman =
            CurrencyList::fromData(test::readFile(CurrencyList::bundledListPath()), &reason);
        QVERIFY2(inGerman.has_value(), qPrintable(reason));
        // Sizes come first because the loop uses one index for both lists.
        QCOMPARE(inGerman->entries.size(), inC->entries.size());
        for (qsizetype i = 0; i < inC->entries.size(); ++i)
            QCOMPARE(inGerman->entries[i].rate, inC->entries[i].rate);
        // Compared with a literal as well, because equality with the first reading would also hold
        // if both were wrong in the same way.
        auto dinar = std::find_if(inGerman->entries.begin(), inGerman->entries.end(),
                                  [](const CurrencyListEntry& e) { return e.code == QLatin1String("BHD"); });
        QVERIFY(dinar != inGerman->entries.end());
        QCOMPARE(dinar->rate, dec("0.376"));
    }

    // The expected texts show the rules for rates: at most ten decimals, a tie rounded up
    // (0.12345678905 becomes 0.1234567891), exponents written out (2.5e3 becomes 2500), and
    // 0.0000000001 as the smallest value that is kept.
    void readsRatesExactlyFromTheirText_data() {
        QTest::addColumn<QByteArray>("rateElement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("real as written") << QByteArray("<real>0.9052</real>") << "0.9052";
        QTest::newRow("integer") << QByteArray("<integer>15000</integer>") << "15000";
        QTest::newRow("rounded plain to 10 digits")
            << QByteArray("<real>0.12345678905</real>") << "0.1234567891";
        QTest::newRow("exponent") << QByteArray("<real>2.5e3</real>") << "2500";
        QTest::newRow("smallest kept") << QByteArray("<real>0.0000000001</real>") << "0.0000000001";
    }
    // Compares the rate's text rather than its value, so a leftover exponent or a digit lost
    // through floating point would show.
    void readsRatesExactlyFromTheirText() {
        QFETCH(QByteArray, rateElement);
        QFETCH(QString, expected);
        QString reason;
        std::optional<CurrencyList> list =
            CurrencyList::fromData(listXml(entry("EUR", "Euro", rateElement)), &reason);
        QVERIFY2(list.has_value(), qPrintable(reason));
        QCOMPARE(list->entries.size(), 1);
        QCOMPARE(list->entries[0].rate.toString(), expected);
        QCOMPARE(list->timestamp, QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));
    }

    // Converts the XML form to the binary one with libplist and expects the same entry from it, so
    // fromData has to recognise the format from the bytes.
    void readsTheBinaryForm() {
        plist_t root = nullptr;
        QByteArray xml = listXml(entry("JPY", "Japanese Yen", "<real>141.1</real>"));
        plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
        QVERIFY(root);
        char* binary = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &binary, &length);
        // The binary form is a buffer of its own, so the tree can be released before the bytes are
        // read.
        plist_free(root);
        // QByteArray copies the bytes here, so data stays valid after binary is freed below.
        QByteArray data(binary, qsizetype(length));
        free(binary);
        std::optional<CurrencyList> list = CurrencyList::fromData(data);
        QVERIFY(list.has_value());
        QCOMPARE(list->entries.value(0), (CurrencyListEntry{"JPY", "Japanese Yen", dec("141.1")}));
    }

    // Each row spoils one thing. From "entry not a dictionary" on, a good USD entry comes first
    // and the bad one second, so one bad entry must bring down the whole list and not just be left
    // out.
    void refusesAnythingButAWholeList_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = entry("USD", "US Dollar", "<real>1</real>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage\xff\xfe", 12);
        QTest::newRow("error page") << QByteArray("<html><body><h1>404 Not Found</h1></body></html>");
        // The first 120 bytes end inside the code string, just after "US", so the array and the
        // dictionaries are never closed.
        QTest::newRow("truncated") << listXml(good).left(120);
        QTest::newRow("not a dictionary") << QByteArray("<plist version=\"1.0\"><array/></plist>");
        QTest::newRow("no rates") << QByteArray("<plist version=\"1.0\"><dict><key>timestamp</key>"
                                                "<date>2024-03-01T12:00:00Z</date></dict></plist>");
        QTest::newRow("rates not an array") << QByteArray(
            "<plist version=\"1.0\"><dict><key>rates</key><string>x</string><key>timestamp</key>"
            "<date>2024-03-01T12:00:00Z</date></dict></plist>");
        QTest::newRow("no timestamp") << listXml(good, "");
        QTest::newRow("entry not a dictionary") << listXml(good + "<string>EUR</string>");
        QTest::newRow("no code") << listXml(good + "<dict><key>name</key><string>Euro</string><key>rate</key>"
                                                   "<real>0.9</real></dict>");
        QTest::newRow("two-letter code") << listXml(good + entry("EU", "Euro", "<real>0.9</real>"));
        QTest::newRow("lower-case code") << listXml(good + entry("eur", "Euro", "<real>0.9</real>"));
        QTest::newRow("four-letter code") << listXml(good + entry("EURO", "Euro", "<real>0.9</real>"));
        // A repeated code is refused instead of letting the first or last entry win.
        QTest::newRow("code named twice") << listXml(good + entry("USD", "Dollar", "<real>1.1</real>"));
        QTest::newRow("no name") << listXml(good + "<dict><key>code</key><string>EUR</string><key>rate</key>"
                                                   "<real>0.9</real></dict>");
        QTest::newRow("blank name") << listXml(good + entry("EUR", " ", "<real>0.9</real>"));
        // The length of 5 keeps the bytes after the NUL. Without it the name would end at "Eu" and
        // pass as an ordinary one.
        QTest::newRow("name holding a NUL")
            << listXml(good + entry("EUR", QByteArray("Eu\0ro", 5), "<real>0.9</real>"));
        QTest::newRow("rate as text") << listXml(good + entry("EUR", "Euro", "<string>0.9</string>"));
        QTest::newRow("rate missing")
            << listXml(good + "<dict><key>code</key><string>EUR</string><key>name</key>"
                              "<string>Euro</string></dict>");
        // The next rows are well-formed real elements whose values are no usable rate: not a
        // number, infinite, zero, negative or far too large.
        QTest::newRow("rate not a number") << listXml(good + entry("EUR", "Euro", "<real>nan</real>"));
        QTest::newRow("rate infinite") << listXml(good + entry("EUR", "Euro", "<real>inf</real>"));
        QTest::newRow("rate zero") << listXml(good + entry("EUR", "Euro", "<real>0</real>"));
        // 0.00000000004 is above zero as written but becomes 0 at ten decimals, so the check for
        // zero has to come after rounding.
        QTest::newRow("rate rounds to zero")
            << listXml(good + entry("EUR", "Euro", "<real>0.00000000004</real>"));
        QTest::newRow("rate negative") << listXml(good + entry("EUR", "Euro", "<real>-0.9</real>"));
        // The integer form needs the sign check too, not only the real form.
        QTest::newRow("negative integer") << listXml(good + entry("EUR", "Euro", "<integer>-3</integer>"));
        QTest::newRow("rate absurdly large") << listXml(good + entry("EUR", "Euro", "<real>1e300</real>"));
    }
    // A refusal must also explain itself. The wording is left open, but reason may not stay empty.
    void refusesAnythingButAWholeList() {
        QFETCH(QByteArray, data);
        QString reason;
        QVERIFY(!CurrencyList::fromData(data, &reason).has_value());
        QVERIFY(!reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCurrencyList)
#include "tst_CurrencyList.moc"
