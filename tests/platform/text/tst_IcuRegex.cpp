/*
 * Checks a regular expression wrapper against fixed texts: compiling, searching, groups,
 * replacing, copying, use from several threads and giving up on a runaway search. A pattern goes
 * through compiled(), which ends the program if it is refused, and lists of matches come back
 * through spans() as one string that a table row can hold. Functions ending in _data fill the rows
 * that Qt Test feeds, one at a time, to the function of the same name. Offsets count from the
 * start of the whole text and the end is exclusive.
 */
#include "platform/text/IcuRegex.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Calls qFatal rather than QVERIFY, because QVERIFY expands to a bare return and cannot stand in a
// function that returns a value.
IcuRegex compiled(const QString& pattern) {
    std::optional<IcuRegex> regex = IcuRegex::compile(pattern);
    if (!regex)
        qFatal("pattern does not compile");
    // What the optional holds is an lvalue, so without std::move the return would copy the regex
    // instead of moving it.
    return std::move(*regex);
}

// "start-end" of every match, joined by spaces.
QString spans(const QList<IcuRegex::Match>& matches) {
    // No matches give an empty string, which differs from one empty match: that reads "0-0".
    QStringList parts;
    for (const IcuRegex::Match& match : matches)
        parts.append(QStringLiteral("%1-%2").arg(match.start).arg(match.end));
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestIcuRegex : public QObject {
    Q_OBJECT
private slots:
    void refusesPatternsThatDoNotCompile() {
        QVERIFY(!IcuRegex::compile(QStringLiteral("(unclosed")).has_value());
        // The least count, 2, is above the greatest, 1, so the repetition is refused although its
        // brackets balance.
        QVERIFY(!IcuRegex::compile(QStringLiteral("a{2,1}")).has_value());
    }

    // Each search after the first starts where the last match ended, over the whole text, so anchors
    // only match where the text has them; an empty match moves one character on.
    void findsEveryMatch_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("runs") << "\\d+"
                              << "a12b3c"
                              << "1-3 4-5";
        QTest::newRow("none") << "x"
                              << "abc"
                              << "";
        // a* can match nothing at all, so even an empty text holds one match, at 0.
        QTest::newRow("empty text") << "a*"
                                    << ""
                                    << "0-0";
        // At 0 stands a b, so the match is empty and the search moves to 1. There it takes both
        // letters, 1-3. At 3 it is empty again, and the last empty match lies at the end of the
        // text, 4.
        QTest::newRow("empty matches") << "a*"
                                       << "baab"
                                       << "0-0 1-3 3-3 4-4";
        // After 0-1 the search goes on at 1. If the rest were handed over as a text of its own,
        // the b would count as a line start and give 1-2 as well.
        QTest::newRow("line starts only") << "(?m)^\\w"
                                          << "ab\ncd"
                                          << "0-1 3-4";
        QTest::newRow("text start only") << "^a"
                                         << "aaa"
                                         << "0-1";
        // The dash is looked at but is no part of the match, so only the digits at 2 and 4 are
        // covered. The leading 1 has no dash before it.
        QTest::newRow("look-behind sees the text before") << "(?<=-)\\d"
                                                          << "1-2-3"
                                                          << "2-3 4-5";
        // The caret line closes a record. In the first, \s* gives back the line break at 4,
        // because $ does not hold before the D at 5, so the match ends at 4. In the second it
        // keeps the break at 9 and $ holds at the end of the text, 10.
        QTest::newRow("records") << "(?ms)^.*?^\\^\\s*$"
                                 << "D1\n^\nD2\n^\n"
                                 << "0-4 5-10";
    }
    void findsEveryMatch() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(spans(compiled(pattern).allMatches(text)), expected);
    }

    void givesGroupsAndWholeMatches() {
        const IcuRegex date = compiled(QStringLiteral("(\\d+)/(\\d+)(/(\\d+))?"));
        // The 3 stands at offset 3, the slash at 4 and 14 at 5 and 6, hence the exclusive end 7
        // below.
        const std::optional<IcuRegex::Match> match = date.firstMatch(QStringLiteral("on 3/14 at"));
        QVERIFY(match.has_value());
        QCOMPARE(match->start, 3);
        QCOMPARE(match->end, 7);
        QCOMPARE(match->group(1), QStringLiteral("3"));
        QCOMPARE(match->group(2), QStringLiteral("14"));
        QVERIFY(match->group(4).isNull()); // the optional group did not take part
        QVERIFY(match->group(9).isNull()); // no such group
        // From offset 7 only " at" is left, so the date before the starting offset must not be
        // found.
        QVERIFY(!date.firstMatch(QStringLiteral("on 3/14 at"), 7).has_value());

        QVERIFY(date.matchesWhole(QStringLiteral("1/2/3")));
        // One trailing space is enough to fail, since the match has to reach the end of the text.
        QVERIFY(!date.matchesWhole(QStringLiteral("1/2/3 ")));
        QVERIFY(date.contains(QStringLiteral("x1/2")));
        QVERIFY(!date.contains(QString()));

        // The second argument turns on matching without regard to case.
        const IcuRegex caseless = *IcuRegex::compile(QStringLiteral("^corner"), true);
        QVERIFY(caseless.contains(QStringLiteral("CORNER STORE")));
    }

    void replacesEveryMatch_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // Three runs, of one, three and one characters, each shrink to a single space; the ends
        // are not trimmed.
        QTest::newRow("runs of space") << "\\s+"
                                       << " a \t b\n"
                                       << " "
                                       << " a b ";
        // $1 and $2 in the replacement stand for the groups of the match being replaced, so each
        // pair is swapped with its own numbers.
        QTest::newRow("group") << "(\\d+)-(\\d+)"
                               << "1-2 and 30-40"
                               << "$2-$1"
                               << "2-1 and 40-30";
        QTest::newRow("nothing to replace") << "x"
                                            << "abc"
                                            << "y"
                                            << "abc";
        QTest::newRow("empty text") << "a"
                                    << ""
                                    << "b"
                                    << "";
        // Three characters grow to nine, so the result cannot be assumed to fit in the length of
        // the text.
        QTest::newRow("longer than the text") << "a"
                                              << "aaa"
                                              << "<a>"
                                              << "<a><a><a>";
    }
    void replacesEveryMatch() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(compiled(pattern).replaceAll(text, replacement), expected);
    }

    // The matcher kept between calls carries nothing of one call into the next: not the text, not the
    // position, not the groups.
    void callsAfterCallsStartAfresh() {
        const IcuRegex word = compiled(QStringLiteral("([a-z]+)(\\d)?"));
        // Starting at 4 skips "abc1". The next call gives no offset and its text is only two long,
        // so a position left over from here would make it find nothing.
        QCOMPARE(word.firstMatch(QStringLiteral("abc1 def"), 4)->group(1), QStringLiteral("def"));
        QCOMPARE(word.firstMatch(QStringLiteral("xy"))->group(1), QStringLiteral("xy"));
        // Group 2 is optional and "xy" has no digit, so the group must be null, not a digit from
        // an earlier match.
        QVERIFY(word.firstMatch(QStringLiteral("xy"))->group(2).isNull());
        QVERIFY(!word.contains(QStringLiteral("123")));
        QCOMPARE(spans(word.allMatches(QStringLiteral("a1b2"))), QStringLiteral("0-2 2-4"));
        // The digit belongs to the match but not to $1, so "a1" becomes "<a>" and the 1 is gone.
        QCOMPARE(word.replaceAll(QStringLiteral("a1 b"), QStringLiteral("<$1>")), QStringLiteral("<a> <b>"));
        QVERIFY(word.matchesWhole(QStringLiteral("q")));
    }

    // Copies share the compiled pattern and keep it after the original is gone.
    void copiesOutliveTheOriginal() {
        std::optional<IcuRegex> original = IcuRegex::compile(QStringLiteral("b+"));
        QVERIFY(original.has_value());
        original->contains(QStringLiteral("abba")); // leaves a matcher to reuse
        // The copy has to be taken before the move on the next line, which may leave the original
        // without its pattern.
        IcuRegex copy = *original;
        IcuRegex moved = std::move(*original);
        original.reset();
        QCOMPARE(spans(copy.allMatches(QStringLiteral("abba b"))), QStringLiteral("1-3 5-6"));
        QCOMPARE(moved.replaceAll(QStringLiteral("abba"), QStringLiteral("-")), QStringLiteral("a-a"));
        // Assigns over a regex that has already searched; it must go on working with the pattern
        // it is given.
        copy = moved;
        QVERIFY(copy.matchesWhole(QStringLiteral("bbb")));
    }

    // One pattern (and its copies) used by several threads at once, each on texts of its own.
    // Nested repetition over blank lines backtracks exponentially when the rest does not follow: every
    // kind of search gives up at the time limit, answers as finding nothing, and says so.
    void aSearchThatTakesTooLongGivesUp() {
        const IcuRegex nested = compiled(QStringLiteral("(?m)(^\\s*$\\s{0,2}+)*(^!Type:Bank)"));
        // Forty line breaks and no "!Type:Bank", so the last group can never match and every way
        // of splitting the blank lines gets tried.
        const QString blankLines(40, QLatin1Char('\n'));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(nested.firstMatch(blankLines), std::nullopt);
        // The time is logged and not checked, so the test does not hang on the speed of the
        // machine.
        qInfo("gave up after %lld ms", qlonglong(clock.elapsed()));
        // Has to be asked right after the search in question, since each search sets the answer
        // anew.
        QVERIFY(IcuRegex::lastCallTimedOut());
        QVERIFY(nested.allMatches(blankLines).isEmpty());
        QVERIFY(IcuRegex::lastCallTimedOut());
        QVERIFY(!nested.contains(blankLines));
        QVERIFY(IcuRegex::lastCallTimedOut());
        // A replacement that gives up hands back the text as it was, not one replaced in part.
        QCOMPARE(nested.replaceAll(blankLines, QStringLiteral("x")), blankLines);
        QVERIFY(IcuRegex::lastCallTimedOut());

        // The next search that finishes clears it, whatever it finds.
        QVERIFY(nested.contains(QStringLiteral("\n\n!Type:Bank")));
        QVERIFY(!IcuRegex::lastCallTimedOut());
        // Finding nothing and giving up both answer false here; only lastCallTimedOut() tells them
        // apart.
        QVERIFY(!compiled(QStringLiteral("x")).contains(blankLines));
        QVERIFY(!IcuRegex::lastCallTimedOut());
    }

    void servesSeveralThreadsAtOnce() {
        const IcuRegex amount = compiled(QStringLiteral("(-?)(\\d+)\\.(\\d\\d)"));
        constexpr int kThreads = 8;
        constexpr int kRounds = 2000;
        // The workers only count what goes wrong; the one QCOMPARE runs in the test's own thread
        // after they have ended.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const IcuRegex own = amount; // a copy, sharing the pattern
                for (int i = 0; i < kRounds; ++i) {
                    // No two threads share a number: thread 3 uses 300000 to 301999. A match or
                    // text that strayed over from another thread therefore shows up as wrong.
                    const QString whole = QString::number(t * 100000 + i);
                    // The remainder plus 10 lies between 10 and 99, so there are exactly the two
                    // decimals the pattern asks for. Round 5 of thread 3 gives "paid -300005.15
                    // today".
                    const QString text = QStringLiteral("paid -%1.%2 today").arg(whole).arg(i % 90 + 10);
                    // Odd rounds search with the thread's copy, even ones with the original that
                    // all the threads use together.
                    const IcuRegex& used = i % 2 ? own : amount;
                    const std::optional<IcuRegex::Match> match = used.firstMatch(text);
                    if (!match || match->group(1) != QLatin1String("-") || match->group(2) != whole ||
                        match->group(3) != QString::number(i % 90 + 10))
                        ++wrong;
                    if (used.allMatches(text).size() != 1 || !used.contains(text) || used.matchesWhole(text))
                        ++wrong;
                    // The match takes in the sign and the decimals but $2 is only the whole part,
                    // so "-300005.15" becomes "300005".
                    if (used.replaceAll(text, QStringLiteral("$2")) !=
                        QStringLiteral("paid %1 today").arg(whole))
                        ++wrong;
                }
            });
        }
        // The threads hold references to amount and wrong, so they must end before either is read
        // for the last time or destroyed.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }
};

// Sets up a QCoreApplication without a GUI, so the test runs with no display.
QTEST_GUILESS_MAIN(TestIcuRegex)
#include "tst_IcuRegex.moc"
