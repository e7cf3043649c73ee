// A server's own words shown to a person: plain text, one sentence, a bounded length.

#include "platform/text/PlainSentence.h"

#include <QtTest>

class TestPlainSentence : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs what a server sent with what a person is to see.
    void onlyTheFirstPlainSentenceIsKept_data() {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a sentence") << "No such user."
                                    << "No such user.";
        QTest::newRow("several sentences") << "Item not found. Try again later! Or call us."
                                           << "Item not found.";
        QTest::newRow("no full stop") << "rate limited"
                                      << "rate limited";
        // The full stop in 1.5 is followed by a digit, not a space, so the sentence runs on to
        // "exceeded."
        QTest::newRow("a decimal is no sentence end") << "Limit 1.5 MB exceeded. More"
                                                      << "Limit 1.5 MB exceeded.";
        // The contents of the title, style and script go along with their tags, while the heading
        // and paragraph stay apart by a space. The entities turn into a plain space and an
        // ampersand.
        QTest::newRow("markup")
            << "<html><head><title>502</title><style>p{}</style></head><body><h1>Bad&nbsp;gateway</h1>"
               "<p>The upstream &amp; proxy failed. Retry.</p><script>alert(1)</script></body></html>"
            << "Bad gateway The upstream & proxy failed.";
        QTest::newRow("an unclosed tag") << "Broken <b onclick='x'"
                                         << "Broken";
        QTest::newRow("a comment") << "<!-- secret -->Denied. x"
                                   << "Denied.";
        // The run of line break and tab, and the bell character with the space after it, each
        // leave one space.
        QTest::newRow("line breaks and tabs") << "Bad\r\n\trequest\u0007 here"
                                              << "Bad request here";
        QTest::newRow("direction marks and a lone surrogate")
            << QString("Evil\u202Etxt.exe ") + QChar(0xD800) + "x"
            << "Evil txt.exe x";
        // Entities must be decoded after tags are taken out, or this b would vanish as a tag.
        QTest::newRow("an escaped tag is text") << "Use &lt;b&gt; here."
                                                << "Use <b> here.";
        QTest::newRow("nothing but markup") << "<br/><hr>"
                                            << "";
        QTest::newRow("a pair of surrogates stays") << QString::fromUtf8("Bank \xF0\x9F\x8F\xA6 is down.")
                                                    << QString::fromUtf8("Bank \xF0\x9F\x8F\xA6 is down.");
    }
    void onlyTheFirstPlainSentenceIsKept() {
        QFETCH(QString, said);
        QFETCH(QString, shown);
        QCOMPARE(PlainSentence::from(said), shown);
    }

    void aLongSentenceIsCutAtAWord() {
        QString words;
        // Five characters a round, so the text ends at 12290, far past the default bound.
        while (words.size() < 12 * 1024)
            words += "blah ";
        const QString shown = PlainSentence::from("<div>" + words + "</div>");
        QVERIFY(shown.size() <= PlainSentence::defaultMaxLength);
        // No space is left between the last whole word and the ellipsis.
        QVERIFY(shown.endsWith(QString::fromUtf8("blah…")));
        // One long word is cut where the bound falls.
        const QString word(500, 'w');
        // The ellipsis counts towards the bound: 19 letters and it make 20.
        QCOMPARE(PlainSentence::from(word, 20), QString(19, 'w') + QString::fromUtf8("…"));
        // Never half a character.
        const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(30);
        const QString cut = PlainSentence::from(faces, 21);
        // The unit before the ellipsis; a high surrogate there would have lost its other half.
        QVERIFY(!cut.at(cut.size() - 2).isHighSurrogate());
    }
};

// Creates no application object.
QTEST_APPLESS_MAIN(TestPlainSentence)
#include "tst_PlainSentence.moc"
