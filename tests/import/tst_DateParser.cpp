/*
 * Exercises date reading from end to end: a text is split into three numbers, a list of texts is
 * weighed to find the order of day, month and year, and a text with a known order becomes a day or
 * nothing. Most tests are table driven, with a _data slot filling the rows and the slot of the
 * same name running once per row. The guess is checked both as a bare order and with a flag for
 * files that read in several orders, and the preselection tests start from such files. The clock
 * set in initTestCase holds for every row.
 */
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "support/SeamGuard.h"

#include <QtTest>

// addColumn and QFETCH hand values over by meta-type, so a column of optional orders needs this
// declaration. It has to stand at global scope, before the first use in a data slot.
Q_DECLARE_METATYPE(std::optional<DateOrder>)

namespace {
// Lets a table write order("") for "no answer". The empty text is caught here and does not reach
// dateOrderFromText; the pointer itself must not be null, since its first character is read.
std::optional<DateOrder> order(const char* text) {
    return *text ? dateOrderFromText(QString::fromLatin1(text)) : std::nullopt;
}
} // namespace

class TestDateParser : public QObject {
    Q_OBJECT
    std::optional<test::SeamGuard> seams_;

private slots:
    // Runs once, before the first test. With the day held at 1 June 2024, rows that turn a
    // two-digit year into a full one, such as 40 into 2040 and 85 into 1985, are stated against a
    // known date and not against the day of the run.
    void initTestCase() {
        seams_.emplace();
        seams_->setNow(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
    }
    // The guard sits in an optional so that its life runs from initTestCase to here, not for as
    // long as the test object exists.
    void cleanupTestCase() { seams_.reset(); }

    void splitsTextsIntoThreeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("components");
        QTest::newRow("slashes") << "01/31/2023" << QList<int>{1, 31, 2023};
        QTest::newRow("any separators") << "2023-01-05" << QList<int>{2023, 1, 5};
        // Without separators the digits are cut four, two, two: 20230105 gives 2023, 01 and 05.
        QTest::newRow("eight digits") << "20230105" << QList<int>{2023, 1, 5};
        // Words and doubled separators are passed over. The 23 stays 23: splitting does not
        // complete a year, that comes later with the order.
        QTest::newRow("text around") << "on 5. 1. 23 posted" << QList<int>{5, 1, 23};
    }
    void splitsTextsIntoThreeNumbers() {
        QFETCH(QString, text);
        QFETCH(QList<int>, components);
        // The numbers come back in the order they are written, before anything is known about
        // which one is the month.
        const std::array<int, 3> found = DateParser::dateComponentsFromString(text);
        QCOMPARE((QList<int>{found[0], found[1], found[2]}), components);
        // The quick check and the splitting must agree: what can be split has to look like a date
        // as well.
        QVERIFY(DateParser::looksLikeDateString(text));
    }

    void textWithoutThreeNumbersIsRefused() {
        // The first text holds two numbers, 5 and 2023, because month names are not read; the
        // second has four digits, too few for the eight-digit form; the third has none.
        for (const QString& text : {QStringLiteral("Jan 5, 2023"), QStringLiteral("2023"), QString()}) {
            QVERIFY(!DateParser::looksLikeDateString(text));
            const std::optional<ImportException> failure =
                test::raised([&] { DateParser::parseDate(text, DateOrder::DMY); });
            QVERIFY(failure);
            QCOMPARE(failure->reason(), QStringLiteral("Expected three date components."));
        }
        // One unreadable text is enough to make the guess throw, even after a good one. It is not
        // skipped, so callers have to sort out such texts beforehand.
        QVERIFY(test::raised([] {
            DateParser::guessDateOrder({QStringLiteral("1/2/2023"), QStringLiteral("Jan 5")});
        }));
    }

    // Rows fall into three kinds: a number that can stand in one place only settles the order,
    // otherwise the place with more distinct values is taken for the day, and a tie gives no
    // answer.
    void guessesTheOrderOfAFile_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<std::optional<DateOrder>>("expected");
        // 31 and 15 are no months, so the first place must be the day.
        QTest::newRow("day above 12 first") << QStringList{"31/01/2023", "15/02/2023"} << order("DMY");
        QTest::newRow("day above 12 in the middle") << QStringList{"01/31/2023"} << order("MDY");
        QTest::newRow("year first") << QStringList{"2023-01-05"} << order("YMD");
        QTest::newRow("eight digits") << QStringList{"20230105"} << order("YMD");
        // None of DMY, MDY and YMD puts the year in the middle.
        QTest::newRow("year in the middle") << QStringList{"05/2023/01"} << order("");
        // Firsts are 1 and 3, middles 2 and 4. Two distinct values each is a tie, so neither place
        // is preferred.
        QTest::newRow("as many firsts as middles") << QStringList{"01/02/2023", "03/04/2023"} << order("");
        // Firsts are 1 and 3, the middle is 2 both times. Within a file days vary more than
        // months, so the first place is taken for the day.
        QTest::newRow("more distinct firsts") << QStringList{"01/02/2023", "03/02/2023"} << order("DMY");
        // 17 cannot be a month, which settles the middle as the day, although no place shows a
        // four-digit year.
        QTest::newRow("two-digit years, middle above 12") << QStringList{"1/5/23", "1/17/23"} << order("MDY");
        // The distinct values number one for the firsts (1), three for the middles (2, 5, 7) and
        // two for the lasts (3, 4), so the middle is the day.
        QTest::newRow("two-digit years, most distinct middles")
            << QStringList{"01/02/03", "01/05/03", "01/07/04"} << order("MDY");
        QTest::newRow("three-digit year") << QStringList{"5/1/123"} << order("");
        // Two-digit fields start at 1, as checksTwoDigitFields shows, so 00 gives no year to work
        // with.
        QTest::newRow("year zero") << QStringList{"01/05/00"} << order("");
        // An empty list is no error: it gives no answer and does not throw.
        QTest::newRow("no texts") << QStringList{} << order("");
        // Orders under which some date of the file is no real day are not answered.
        QTest::newRow("month 13 under year first") << QStringList{"2023-13-05"} << order("");
        // The first text rules out MDY and the second DMY, so no single order is left for the
        // file.
        QTest::newRow("later text contradicts") << QStringList{"31/01/2023", "01/31/2023"} << order("");
        // The first text alone would give DMY, but 30 February does not exist, and one impossible
        // day drops the order for the whole file.
        QTest::newRow("day past the month's end") << QStringList{"31/01/2023", "30/02/2023"} << order("");
        QTest::newRow("not a leap year") << QStringList{"29/02/2023", "28/02/2023"} << order("");
        // The same days as in the row above, one year later: 29 February exists in 2024, so DMY
        // stands.
        QTest::newRow("leap year") << QStringList{"29/02/2024", "28/02/2024"} << order("DMY");
    }
    void guessesTheOrderOfAFile() {
        QFETCH(QStringList, texts);
        QFETCH(std::optional<DateOrder>, expected);
        QCOMPARE(DateParser::guessDateOrder(texts), expected);
    }

    // An order is certain only when it is the one order that reads every date; otherwise the person is
    // asked, with the guess as a suggestion.
    void tellsACertainOrderFromOneOfSeveral_data() {
        // The order and the flag are separate answers. The guess can come from a mere count, and
        // then a second order may read the file just as well.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<std::optional<DateOrder>>("expected");
        QTest::addColumn<bool>("ambiguous");
        // 01/02/2023 reads both ways, but 31/01/2023 reads only day first, and one such date
        // decides for all.
        QTest::newRow("day above 12") << QStringList{"01/02/2023", "31/01/2023"} << order("DMY") << false;
        QTest::newRow("middle above 12") << QStringList{"01/31/2023"} << order("MDY") << false;
        QTest::newRow("year first") << QStringList{"2023-01-05"} << order("YMD") << false;
        QTest::newRow("two-digit years, middle above 12")
            << QStringList{"1/5/23", "1/17/23"} << order("MDY") << false;
        // Counting prefers the middle, with 2, 3 and 4 against a lone 1, yet day first gives 1
        // February, 1 March and 1 April, which are real days too.
        QTest::newRow("every date reads both ways")
            << QStringList{"01/02/2023", "01/03/2023", "01/04/2023"} << order("MDY") << true;
        QTest::newRow("our own QIF export")
            << QStringList{"05/01/2023", "06/01/2023"} << order("DMY") << true;
        QTest::newRow("two-digit years counted")
            << QStringList{"01/02/03", "01/05/03", "01/07/04"} << order("MDY") << true;
        // No guess does not mean no reading: the count ties at two against two while both orders
        // fit, so the flag is set with an empty order.
        QTest::newRow("no guess, both read") << QStringList{"01/02/2023", "03/04/2023"} << order("") << true;
        // The count still leans towards the middle, but 13 is no month. A certain reading beats
        // the count, wherever in the file it appears.
        QTest::newRow("a late day above 12 decides")
            << QStringList{"01/02/2023", "01/03/2023", "01/04/2023", "13/04/2023"} << order("DMY") << false;
        // 23 and 24 can be years or days but not months, so YMD and DMY read both dates and MDY
        // does not. Every place has two distinct values, hence no guess.
        QTest::newRow("two-digit years read three ways")
            << QStringList{"23/01/15", "24/02/16"} << order("") << true;
        // A false flag alone is not certainty. Here it comes with an empty order and means that
        // nothing fits, so a caller has to look at both fields.
        QTest::newRow("none reads") << QStringList{"31/01/2023", "01/31/2023"} << order("") << false;
    }
    void tellsACertainOrderFromOneOfSeveral() {
        QFETCH(QStringList, texts);
        QFETCH(std::optional<DateOrder>, expected);
        QFETCH(bool, ambiguous);
        const DateOrderGuess guess = DateParser::guessDateOrderWithConfidence(texts);
        QCOMPARE(guess.order, expected);
        QCOMPARE(guess.ambiguous, ambiguous);
        QCOMPARE(DateParser::guessDateOrder(texts), expected); // the answers stay the same
    }

    void buildsRealDaysOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("orderText");
        QTest::addColumn<QString>("day"); // empty: no day
        QTest::newRow("day first") << "31/12/2023"
                                   << "DMY"
                                   << "2023-12-31";
        QTest::newRow("month first") << "1/5/2023"
                                     << "MDY"
                                     << "2023-01-05";
        QTest::newRow("year first") << "2023.02.28"
                                    << "YMD"
                                    << "2023-02-28";
        // The next three rows place a two-digit year around the fixed 2024: 23 and 40 land in 2000
        // to 2099, 85 in the century before.
        QTest::newRow("two-digit year, this century") << "1/5/23"
                                                      << "MDY"
                                                      << "2023-01-05";
        QTest::newRow("two-digit year, last century") << "1/5/85"
                                                      << "MDY"
                                                      << "1985-01-05";
        QTest::newRow("two-digit year, near future") << "1/5/40"
                                                     << "MDY"
                                                     << "2040-01-05";
        QTest::newRow("day 32") << "5/32/2023"
                                << "MDY"
                                << "";
        QTest::newRow("day 0") << "0/5/2023"
                               << "DMY"
                               << "";
        // Read day first this would be 13 May. The parser keeps to the order it is given and does
        // not try another.
        QTest::newRow("month 13") << "13/5/2023"
                                  << "MDY"
                                  << "";
        QTest::newRow("february 30") << "30/2/2023"
                                     << "DMY"
                                     << "";
        QTest::newRow("april 31") << "4/31/2023"
                                  << "MDY"
                                  << "";
        // A year written out in full is taken as written, never placed in this century.
        QTest::newRow("year 0001") << "01/01/0001"
                                   << "DMY"
                                   << "";
        // Four digits count as a full year even with leading zeros, so 0023 is not read as 2023
        // but refused.
        QTest::newRow("year 0023") << "0023-01-05"
                                   << "YMD"
                                   << "";
        QTest::newRow("three-digit year") << "1/5/123"
                                          << "MDY"
                                          << "";
        // Together with the rows for 0023 and 20230 this marks out the accepted years: four
        // digits, with 1000 still inside.
        QTest::newRow("year 1000") << "01/01/1000"
                                   << "DMY"
                                   << "1000-01-01";
        QTest::newRow("huge year") << "1/5/20230"
                                   << "MDY"
                                   << "";
    }
    void buildsRealDaysOnly() {
        QFETCH(QString, text);
        QFETCH(QString, orderText);
        QFETCH(QString, day);
        // The order is dereferenced unchecked, so each row must name one of the three orders. An
        // impossible day returns an empty optional; an exception is kept for texts without three
        // numbers.
        const std::optional<Date> date = DateParser::parseDate(text, *dateOrderFromText(orderText));
        if (day.isEmpty()) {
            QVERIFY(!date);
        } else {
            QVERIFY(date);
            QCOMPARE(date->toDayString(), day);
            // The parsed value must already be what utcDay() makes of it, with nothing left for
            // that call to change.
            QCOMPARE(date->utcDay(), *date);
        }
    }

    // The order put before the person for dates that read in more than one: the file's own, the
    // account's, the region's, each only when it reads every date, then the count's.
    void preselectsTheOrderOfDatesThatReadSeveralWays_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("expected"); // "DMY region"; empty: nothing to preselect
        // These dates read day first and month first, and the count says MDY. A row that expects
        // DMY therefore shows that something ranked above the count has decided.
        const QStringList firsts{"01/02/2023", "01/03/2023", "01/04/2023"};
        QTest::newRow("the region over the count") << firsts << ""
                                                   << ""
                                                   << "DMY"
                                                   << "DMY region";
        QTest::newRow("the account over the region") << firsts << ""
                                                     << "DMY"
                                                     << "MDY"
                                                     << "DMY remembered";
        QTest::newRow("the file over the account") << firsts << "MDY"
                                                   << "DMY"
                                                   << "DMY"
                                                   << "MDY written";
        // YMD would need the year in front, so the region is passed over and the count answers.
        QTest::newRow("a region order that reads no date") << firsts << ""
                                                           << ""
                                                           << "YMD"
                                                           << "MDY counted";
        QTest::newRow("a remembered order that reads no date") << firsts << ""
                                                               << "YMD"
                                                               << "DMY"
                                                               << "DMY region";
        QTest::newRow("nothing counted, no region") << QStringList{"01/02/2023", "03/04/2023"} << ""
                                                    << ""
                                                    << ""
                                                    << "";
        // Only DMY reads 13/02/2023. With nothing to ask there is nothing to preselect, and the
        // file's and region's MDY do not matter.
        QTest::newRow("one order reads them") << QStringList{"13/02/2023", "01/03/2023"} << "MDY"
                                              << ""
                                              << "MDY"
                                              << "";
        QTest::newRow("no order reads them") << QStringList{"13/02/2023", "02/13/2023"} << ""
                                             << ""
                                             << "DMY"
                                             << "";
        // With short years YMD reads too: 01/02/03 becomes 3 February 2001. So the region's YMD is
        // accepted here, unlike for the four-digit dates above.
        QTest::newRow("two-digit years") << QStringList{"01/02/03", "01/03/03"} << ""
                                         << ""
                                         << "YMD"
                                         << "YMD region";
    }
    void preselectsTheOrderOfDatesThatReadSeveralWays() {
        QFETCH(QStringList, texts);
        QFETCH(QString, written);
        QFETCH(QString, remembered);
        QFETCH(QString, region);
        QFETCH(QString, expected);
        const std::optional<DateOrderPreselection> preselected = DateParser::preselectedDateOrder(
            texts, dateOrderFromText(written), dateOrderFromText(remembered), dateOrderFromText(region));
        QString found;
        if (preselected) {
            // Indexed by the numeric value of the ground, so these words must follow the order of
            // the enumerators. A new or moved ground needs its word here as well.
            static const char* grounds[] = {"written", "remembered", "region", "counted"};
            found =
                dateOrderText(preselected->order) + u' ' + QLatin1String(grounds[int(preselected->ground)]);
        }
        // With no preselection the text stays empty and equals the empty column of the row.
        QCOMPARE(found, expected);
    }

    void readsTheRegionsOrder_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("order");
        QTest::newRow("en_US") << "en_US"
                               << "MDY";
        QTest::newRow("en_GB") << "en_GB"
                               << "DMY";
        QTest::newRow("de_DE") << "de_DE"
                               << "DMY";
        QTest::newRow("fr_FR") << "fr_FR"
                               << "DMY";
        QTest::newRow("ja_JP") << "ja_JP"
                               << "YMD";
        QTest::newRow("sv_SE") << "sv_SE"
                               << "YMD";
        // Same language as en_US and en_GB but a third order: the territory counts, not the
        // language alone.
        QTest::newRow("en_CA") << "en_CA"
                               << "YMD";
    }
    void readsTheRegionsOrder() {
        QFETCH(QString, locale);
        QFETCH(QString, order);
        QCOMPARE(dateOrderText(DateParser::regionDateOrder(locale)), order);
    }

    // The dates shown beside the question are those whose day depends on the order chosen.
    void picksTheDatesThatTellTheOrdersApart() {
        // 05/05 is the same day either way and is dropped, the repeated 01/02 is listed once, and
        // the list stops at two although 01/04 would qualify. The order of the file is kept.
        QCOMPARE(DateParser::telltaleDateStrings(
                     {"05/05/2023", "01/02/2023", "01/02/2023", "01/03/2023", "01/04/2023"}),
                 QStringList({"01/02/2023", "01/03/2023"}));
        // When no date tells the orders apart, the first one is shown so that the question still
        // has an example.
        QCOMPARE(DateParser::telltaleDateStrings({"05/05/2023", "07/07/2023"}), QStringList({"05/05/2023"}));
        QCOMPARE(DateParser::telltaleDateStrings({}), QStringList());
    }

    void checksTwoDigitFields() {
        // Both ends of the range are allowed. An exception from either call would fail the test,
        // so nothing needs comparing.
        DateParser::check(1);
        DateParser::check(99);
        for (int bad : {0, 100, -1}) {
            const std::optional<ImportException> failure = test::raised([&] { DateParser::check(bad); });
            QVERIFY(failure);
            QCOMPARE(failure->name(), QStringLiteral("Invalid field value"));
            QCOMPARE(failure->reason(), QStringLiteral("The value should be between 1 and 99"));
        }
        // The result is the index of the set with strictly the most values. Sizes 2, 1, 1 give 0;
        // sizes 2, 2, 1 tie for the lead and give -1; sizes 1, 1, 2 give 2.
        QCOMPARE(DateParser::maxFieldFirst({1, 2}, {1}, {1}), 0);
        QCOMPARE(DateParser::maxFieldFirst({1, 2}, {1, 2}, {1}), -1);
        QCOMPARE(DateParser::maxFieldFirst({1}, {1}, {1, 2}), 2);
    }
};

QTEST_GUILESS_MAIN(TestDateParser)
#include "tst_DateParser.moc"
