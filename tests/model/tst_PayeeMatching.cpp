/*
 * Checks the text rules and the counting that payee suggestions are built on, without a store.
 * Substring search and whole-title matching ignore case, respect diacritics and take special
 * characters literally. The remaining tests cover the ordering of distinct titles and the choice
 * of the most used entry from a tally.
 */
#include "model/PayeeMatching.h"

#include <QtTest>

class TestPayeeMatching : public QObject {
    Q_OBJECT
private slots:
    void containsIsLiteral_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("in the middle") << "Big Amazon Order"
                                       << "AMAZON" << true;
        QTest::newRow("star is no wildcard") << "Big Amazon Order"
                                             << "Big*Order" << false;
        QTest::newRow("question mark is no wildcard") << "Cafe"
                                                      << "Caf?" << false;
        QTest::newRow("question mark literally") << "Who? Cafe"
                                                 << "o? c" << true;
        // Case folding has to work beyond ASCII: "éc" finds "École", while the next row shows that
        // a plain "e" does not stand for "é".
        QTest::newRow("accented capital")
            << QString::fromUtf8("Grand École Café") << QString::fromUtf8("éc") << true;
        QTest::newRow("diacritics count") << QString::fromUtf8("Grand École") << "ecole" << false;
        QTest::newRow("percent and underscore") << "Amazon"
                                                << "a_o%" << false;
    }
    void containsIsLiteral() {
        QFETCH(QString, title);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(PayeeMatching::containsIgnoringCase(title, typed), matches);
    }

    // The two sides are not treated alike: blanks at the end of the stored title are ignored, but
    // a blank at the start of the payee has to be present in the title.
    void sameTitleMatcher_data() {
        QTest::addColumn<QString>("payee");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("matches");
        QTest::newRow("other case") << "Coffee Shop"
                                    << "coffee shop" << true;
        QTest::newRow("trailing blanks") << "Coffee Shop"
                                         << "Coffee Shop  \t" << true;
        QTest::newRow("longer word") << "Coffee Shop"
                                     << "Coffee Shops" << false;
        QTest::newRow("leading blank must match") << " Coffee"
                                                  << "Coffee" << false;
        QTest::newRow("leading blank given") << " Coffee"
                                             << " coffee" << true;
        QTest::newRow("regex characters") << "A+B (Main)"
                                          << "a+b (main)" << true;
        QTest::newRow("plus is literal") << "A+B (Main)"
                                         << "AAB (Main)" << false;
        QTest::newRow("dot is literal") << "Shop.com"
                                        << "ShopXcom" << false;
        // The payee contains \E, which ends a \Q quotation in a regular expression. A matcher that
        // merely wrapped the text in \Q and \E would read the following ".*" as a wildcard.
        QTest::newRow("brackets and backslash") << "[x]\\E.*"
                                                << "[X]\\e.*" << true;
        QTest::newRow("quote-end is literal") << "\\Q$5"
                                              << "\\Q$5" << true;
        QTest::newRow("accented case")
            << QString::fromUtf8("ÉPICERIE") << QString::fromUtf8("épicerie") << true;
        // An empty payee matches a title of nothing but blanks, and the next row makes sure that
        // it does not match everything.
        QTest::newRow("empty payee, empty title") << ""
                                                  << "   " << true;
        QTest::newRow("empty payee, a title") << ""
                                              << "x" << false;
    }
    void sameTitleMatcher() {
        QFETCH(QString, payee);
        QFETCH(QString, title);
        QFETCH(bool, matches);
        QCOMPARE(PayeeMatching::sameTitleMatcher(payee).matchesWhole(title), matches);
    }

    // Distinct means equal in case as well: the second "Amazon" goes, "amazon" stays.
    void distinctTitlesShortestFirst() {
        const QStringList titles = {"Amazon Web Services", "amazon prime", "Amazon", "Amazon", "amazon"};
        QCOMPARE(PayeeMatching::distinctByLength(titles),
                 (QStringList{"Amazon", "amazon", "amazon prime", "Amazon Web Services"}));
    }

    // The tally works on addresses, so the three variables serve only as identities and their
    // equal values do not matter. An empty tally answers null.
    void tallyAnswersTheMostUsedAndTheFirstAmongEquals() {
        int a = 0, b = 0, c = 0;
        UsageTally<int> tally;
        QCOMPARE(tally.mostUsed(), nullptr);
        tally.add(&a);
        tally.add(nullptr);
        tally.add(&b);
        tally.add(&b);
        tally.add(&c);
        tally.add(&a);
        // Both a and b stand at two. b got there first, but a was added first, and that decides
        // the tie.
        QCOMPARE(tally.mostUsed(), &a);
        tally.add(&c);
        tally.add(&c);
        // Two more additions bring c to three, so a clear lead beats the order of arrival.
        QCOMPARE(tally.mostUsed(), &c);
    }
};

QTEST_APPLESS_MAIN(TestPayeeMatching)
#include "tst_PayeeMatching.moc"
