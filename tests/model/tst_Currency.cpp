/*
 * Checks the stored currency records: seeding them from the bundled list, updating them from
 * downloaded bytes, finding, sorting and converting them. Most tests turn entries into a property
 * list with listXml, apply it through Currency::updateCurrenciesInContext, and then look at the
 * records, the log, the timestamp in UserDefaults and the context's pending changes. Applying a
 * list answers true only when the rate of a currency already on record changed, so the first list
 * applied to an empty store answers false. Store and seams are made anew for each test by init.
 */
#include "model/Currency.h"
#include "model/CurrencyList.h"
#include "model/CurrencyRates.h"
#include "model/Global.h"

#include "platform/foundation/UserDefaults.h"
#include "support/FixtureStore.h"
#include "support/LogCapture.h"
#include "support/SeamGuard.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QtTest>

using test::dec;

namespace {

// Writes the entries as an XML property list in the form the update reads. Codes and names go in
// unescaped, so test entries must hold no markup characters such as & or <.
QByteArray listXml(const QList<CurrencyListEntry>& entries,
                   const QString& timestamp = "2024-03-01T12:00:00Z") {
    QByteArray body;
    for (const CurrencyListEntry& e : entries)
        body += "<dict><key>code</key><string>" + e.code.toUtf8() + "</string><key>name</key><string>" +
                e.name.toUtf8() + "</string><key>rate</key><real>" + e.rate.toString().toUtf8() +
                "</real></dict>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>rates</key><array>" +
           body + "</array><key>timestamp</key><date>" + timestamp.toUtf8() + "</date></dict></plist>";
}

// The base list for several tests. They reach entries by position, EUR at 1 and JPY at 2, and
// replace the texts 141.1 and JPY in its XML, so order and values matter.
const QList<CurrencyListEntry> threeCurrencies = {
    {"USD", "US Dollar", dec("1")}, {"EUR", "Euro", dec("0.9052")}, {"JPY", "Japanese Yen", dec("141.1")}};

} // namespace

class TestCurrency : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;
    // Exists only between init and cleanup. It is declared after seams_, so it would also be
    // destroyed before it.
    std::unique_ptr<test::FixtureStore> store_;

    ObjectContext& context() { return *store_->context; }
    // Returns the raw stored value, which is an invalid QVariant when nothing is stored. The date
    // tests convert it with toDateTime.
    QVariant storedTimestamp() { return UserDefaults::standard().objectForKey(Currency::ratesUpdatedAtKey); }

private slots:
    // Qt Test runs this before each test function and each data row, so no record or stored
    // default should carry over.
    void init() {
        seams_.emplace();
        store_ = std::make_unique<test::FixtureStore>();
    }
    // The reverse order of init: the store goes while the seams are still in place.
    void cleanup() {
        store_.reset();
        seams_.reset();
    }

    // Compares the seeded records with a separate parse of the same file, so the test holds for a
    // bundled list of any length. Seeding also stores the list's timestamp and uses the currency
    // code as cloudID.
    void seedsTheBundledList() {
        Currency::seedCurrenciesInContext(context(), CurrencyList::bundledListPath());
        const std::optional<CurrencyList> bundled =
            CurrencyList::fromData(test::readFile(CurrencyList::bundledListPath()));
        QCOMPARE(Currency::countInContext(context()), qint64(bundled->entries.size()));
        Currency* dollar = Currency::withCode(QStringLiteral("USD"), context());
        QVERIFY(dollar);
        QCOMPARE(dollar->name(), QStringLiteral("US Dollar"));
        QCOMPARE(dollar->rate(), std::optional(dec("1")));
        QCOMPARE(dollar->cloudID(), QStringLiteral("USD"));
        QCOMPARE(storedTimestamp().toDateTime(), bundled->timestamp);
        // The records must also be storable. If the save fails, the store's own description
        // becomes the test's message.
        Error error;
        QVERIFY2(context().save(&error), qPrintable(error.localizedDescription));
    }

    // Codes match exactly. An unknown code, a lower-case one and a null string all give null, so
    // callers have to check the result before using it.
    void findsByCodeOnly() {
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(threeCurrencies)));
        QCOMPARE(Currency::withCode(QStringLiteral("EUR"), context())->name(), QStringLiteral("Euro"));
        QVERIFY(!Currency::withCode(QStringLiteral("XTS"), context()));
        QVERIFY(!Currency::withCode(QStringLiteral("eur"), context()));
        QVERIFY(!Currency::withCode(QString(), context()));
    }

    // Applies four lists in turn, each building on the state the last one left: all new,
    // identical, one name changed, and one rate changed with a code added. The order of the steps
    // matters, since log lines and pending changes are compared after each.
    void applyingAListTellsWhetherARateChanged() {
        LogCapture log;
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(threeCurrencies)));
        QCOMPARE(LogCapture::lines(), QStringList{QStringLiteral("Added 3 currencies")});
        // Saved here so that hasChanges() below speaks for the second application alone.
        QVERIFY(context().save());

        // The same list again: silent, no change, but the timestamp is stored again.
        LogCapture::lines().clear();
        // Removed so that the timestamp can only be present again if the unchanged list wrote it.
        UserDefaults::standard().removeObjectForKey(Currency::ratesUpdatedAtKey);
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(threeCurrencies)));
        QVERIFY(LogCapture::lines().isEmpty());
        QVERIFY(!context().hasChanges());
        QCOMPARE(storedTimestamp().toDateTime(),
                 QDateTime(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc()));

        // A new name alone answers NO, but the name changes.
        QList<CurrencyListEntry> renamed = threeCurrencies;
        // Only the name differs, and the answer stays false because it reports rates alone.
        renamed[1].name = QStringLiteral("Euro (EU)");
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(renamed)));
        QCOMPARE(LogCapture::lines(), QStringList{QStringLiteral("Updating name for currency EUR")});
        QCOMPARE(Currency::withCode(QStringLiteral("EUR"), context())->name(), QStringLiteral("Euro (EU)"));

        // A new rate answers YES; a new code is added with its name and rate.
        LogCapture::lines().clear();
        // Starts from renamed, not from threeCurrencies. Otherwise the Euro's name would change
        // back and add a line to the log.
        QList<CurrencyListEntry> newer = renamed;
        newer[2].rate = dec("150.25");
        newer.append({"CHF", "Swiss Franc", dec("0.8414")});
        QVERIFY(Currency::updateCurrenciesInContext(context(), listXml(newer, "2024-03-02T00:00:00Z")));
        QCOMPARE(LogCapture::lines(), (QStringList{QStringLiteral("Added 1 currencies"),
                                                   QStringLiteral("Updated rate for 1 currencies")}));
        QCOMPARE(Currency::withCode(QStringLiteral("JPY"), context())->rate(), std::optional(dec("150.25")));
        Currency* franc = Currency::withCode(QStringLiteral("CHF"), context());
        QVERIFY(franc);
        QCOMPARE(franc->name(), QStringLiteral("Swiss Franc"));
        QCOMPARE(franc->rate(), std::optional(dec("0.8414")));
        QCOMPARE(storedTimestamp().toDateTime(), QDateTime(QDate(2024, 3, 2), QTime(0, 0), QTimeZone::utc()));
        QVERIFY(context().save());
    }

    // The base for the broken rows is a list that, left whole, would change EUR from 0.9052 to
    // 0.95. The faults are put into JPY, the entry after EUR, so an update that applied entries
    // while still reading them would already have changed EUR.
    void aBrokenListChangesNothing_data() {
        QTest::addColumn<QByteArray>("data");
        QList<CurrencyListEntry> changed = threeCurrencies;
        changed[1].rate = dec("0.95");
        const QByteArray good = listXml(changed);
        QTest::newRow("error page") << QByteArray("<html><body>502 Bad Gateway</body></html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no rates") << QByteArray("<plist version=\"1.0\"><dict/></plist>");
        QTest::newRow("rate not a number")
            << QByteArray(good).replace("<real>141.1</real>", "<string>lots</string>");
        QTest::newRow("zero rate") << QByteArray(good).replace("<real>141.1</real>", "<real>0</real>");
        QTest::newRow("negative rate") << QByteArray(good).replace("<real>141.1</real>", "<real>-1</real>");
        QTest::newRow("bad code") << QByteArray(good).replace("<string>JPY</string>", "<string>J1</string>");
    }
    void aBrokenListChangesNothing() {
        QFETCH(QByteArray, data);
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(threeCurrencies)));
        QVERIFY(context().save());
        // A text that no list could write takes the place of the timestamp, so any write during
        // the refused update would show.
        UserDefaults::standard().setObject(QStringLiteral("marker"), Currency::ratesUpdatedAtKey);

        // Both messages are expected in every row: a warning that names the file and an info line
        // that the list was refused.
        QTest::ignoreMessage(QtWarningMsg, "WARNING: UNEXPECTED currencies.plist");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^The currency list was refused")));
        QVERIFY(!Currency::updateCurrenciesInContext(context(), data));
        QVERIFY(!context().hasChanges());
        QCOMPARE(Currency::withCode(QStringLiteral("EUR"), context())->rate(), std::optional(dec("0.9052")));
        QCOMPARE(UserDefaults::standard().stringForKey(Currency::ratesUpdatedAtKey),
                 QStringLiteral("marker"));
    }

    // Currencies missing from a list are neither deleted nor changed, only named in a warning. USD
    // goes from 1 to 1.01, so the answer is true, while the count stays at 3 and JPY keeps 141.1.
    void aPartialListKeepsTheCurrenciesItLeavesOut() {
        QVERIFY(!Currency::updateCurrenciesInContext(context(), listXml(threeCurrencies)));
        QTest::ignoreMessage(QtWarningMsg,
                             "WARNING: the currency list does not name EUR, JPY; they are kept as they are");
        QTest::ignoreMessage(QtInfoMsg, "Updated rate for 1 currencies");
        QVERIFY(Currency::updateCurrenciesInContext(context(), listXml({{"USD", "US Dollar", dec("1.01")}})));
        QCOMPARE(Currency::countInContext(context()), qint64(3));
        QCOMPARE(Currency::withCode(QStringLiteral("JPY"), context())->rate(), std::optional(dec("141.1")));
        QCOMPARE(Currency::withCode(QStringLiteral("USD"), context())->rate(), std::optional(dec("1.01")));
    }

    // Names are ordered without regard to case: "euro" stands before "US Dollar", though by
    // character codes a small e follows a capital U. BHD and XXA have names that differ in case
    // alone, and BHD comes first.
    void sortsByNameWithTheHomeCurrencyFirst() {
        QVERIFY(!Currency::updateCurrenciesInContext(context(),
                                                     listXml({{"USD", "US Dollar", dec("1")},
                                                              {"EUR", "euro", dec("0.9")},
                                                              {"AFN", "Afghan Afghani", dec("70")},
                                                              {"BHD", "Bahraini Dinar", dec("0.376")},
                                                              {"XXA", "Bahraini dinar", dec("0.5")}})));
        auto codes = [](const QList<Currency*>& list) {
            QStringList out;
            for (const Currency* c : list)
                out.append(c->code());
            return out;
        };
        QCOMPARE(codes(Currency::sortedInContext(context())),
                 (QStringList{"AFN", "BHD", "XXA", "EUR", "USD"}));

        // With EUR as home currency the comparison lifts it above AFN, and the others keep their
        // order by name.
        Currency::changeUserHomeCurrencyTo(QStringLiteral("EUR"), context());
        QCOMPARE(Currency::homeCurrencyInContext(context())->code(), QStringLiteral("EUR"));
        QList<Currency*> all = Currency::sortedInContext(context());
        std::sort(all.begin(), all.end(), [](const Currency* a, const Currency* b) {
            return a->compareWithHomeCurrencyOnTop(*b) < 0;
        });
        QCOMPARE(codes(all), (QStringList{"EUR", "AFN", "BHD", "XXA", "USD"}));
        // The currency passed in goes on top even when it is not the home currency. EUR, still the
        // home currency here, falls back to its place by name.
        QCOMPARE(
            codes(Currency::sortedWithCurrencyOnTop(Currency::withCode(QStringLiteral("USD"), context()))),
            (QStringList{"USD", "AFN", "BHD", "XXA", "EUR"}));

        // A strict weak ordering: irreflexive and asymmetric over every pair, the home currency included.
        for (const Currency* a : all) {
            QCOMPARE(a->compareWithHomeCurrencyOnTop(*a), 0);
            // std::sort has undefined behaviour with an inconsistent comparison. The check asks
            // for exact negation, so both directions must give the same magnitude, not just
            // opposite signs.
            for (const Currency* b : all)
                QCOMPARE(a->compareWithHomeCurrencyOnTop(*b), -b->compareWithHomeCurrencyOnTop(*a));
        }
    }

    // Rates are units per common base, so an amount is multiplied by the target's rate and divided
    // by the source's: 10.00 x 3 / 2 = 15.00. rateBasedOn divides its own rate by the other's, 2 /
    // 3, and keeps ten decimals: 0.6666666667.
    void convertsBetweenRecordsAndReportsAMissingOne() {
        QVERIFY(!Currency::updateCurrenciesInContext(
            context(), listXml({{"AAA", "Two", dec("2")}, {"BBB", "Three", dec("3")}})));
        Currency* two = Currency::withCode(QStringLiteral("AAA"), context());
        Currency* three = Currency::withCode(QStringLiteral("BBB"), context());
        QCOMPARE(Currency::exchange(dec("10.00"), two, three).amount, std::optional(dec("15.00")));
        QCOMPARE(two->rateBasedOn(*three), std::optional(dec("0.6666666667")));

        // An account whose currency has no record: an error value, not a crash.
        ExchangeResult missing =
            Currency::exchange(dec("5"), Currency::withCode(QStringLiteral("XTS"), context()), three);
        // The null source gives an error with its own code, and the text names both sides, with
        // "none" for the missing record.
        QVERIFY(!missing.ok());
        QCOMPARE(missing.error->code, int(CurrencyRates::MissingCurrency));
        QVERIFY(
            missing.error->localizedDescription.endsWith(QLatin1String("Source: none, destination: BBB")));

        // Once BBB is the home currency, the rate against home must equal the one computed against
        // BBB above.
        Currency::changeUserHomeCurrencyTo(QStringLiteral("BBB"), context());
        QCOMPARE(two->homeCurrency(), three);
        QCOMPARE(two->rateBasedOnHomeCurrency(), std::optional(dec("0.6666666667")));
    }
};

QTEST_GUILESS_MAIN(TestCurrency)
#include "tst_Currency.moc"
