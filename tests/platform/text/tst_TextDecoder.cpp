/*
 * Checks how bytes become text: guessing the encoding, decoding without the byte order mark,
 * looking up encoding names and single-byte tables, and making line ends uniform. The guesses run
 * from a table of byte strings, with an empty name where no encoding is to be found. The other
 * tests call the decoder directly with a given encoding.
 */
#include "platform/text/TextDecoder.h"

#include <QtTest>

class TestTextDecoder : public QObject {
    Q_OBJECT
private slots:
    void detectsEncodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding"); // empty: not detected
        QTest::newRow("ascii") << QByteArray("plain text\n") << "UTF-8";
        QTest::newRow("utf-8") << QByteArray("Caf\xc3\xa9") << "UTF-8";
        // The literal is split because a, b and c are hex digits and would be read as part of the
        // last escape.
        QTest::newRow("utf-8 mark") << QByteArray("\xef\xbb\xbf"
                                                  "abc")
                                    << "UTF-8";
        // The length is given because the text holds zero bytes, at which a plain C string would
        // end.
        QTest::newRow("utf-16le mark") << QByteArray("\xff\xfe"
                                                     "a\0b\0",
                                                     6)
                                       << "UTF-16LE";
        QTest::newRow("utf-16be mark") << QByteArray("\xfe\xff\0a\0b", 6) << "UTF-16BE";
        // With no mark, the zero bytes at odd offsets tell little-endian; in the next row they
        // stand at even ones.
        QTest::newRow("utf-16le without mark") << QByteArray("D\0a\0t\0e\0,\0x\0", 12) << "UTF-16LE";
        QTest::newRow("utf-16be without mark") << QByteArray("\0D\0a\0t\0e\0,\0x", 12) << "UTF-16BE";
        // 0x80, 0x93 and 0x94 are the euro sign and curly quotes in windows-1252 but control codes
        // in ISO-8859-1.
        QTest::newRow("windows-1252") << QByteArray("\x80 5 \x93quoted\x94") << "windows-1252";
        QTest::newRow("latin-1") << QByteArray("Caf\xe9 cr\xe8me") << "ISO-8859-1";
        // Two bytes that spell a slash the long way, a form UTF-8 forbids.
        QTest::newRow("overlong utf-8 is no utf-8") << QByteArray("\xc0\xaf") << "ISO-8859-1";
        // windows-1252 assigns nothing to 0x81, and in ISO-8859-1 it is a control code.
        QTest::newRow("byte unused in both") << QByteArray("a\x81z") << "";
    }
    void detectsEncodings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QCOMPARE(TextDecoder::detectEncoding(bytes).value_or(QString()), encoding);
    }

    void decodesWithoutTheMark() {
        QCOMPARE(*TextDecoder::decode(QByteArray("\xef\xbb\xbf"
                                                 "abc"),
                                      TextDecoder::UTF8),
                 QStringLiteral("abc"));
        QCOMPARE(*TextDecoder::decode(QByteArray("\xff\xfe"
                                                 "a\0\xe9\0",
                                                 6),
                                      TextDecoder::UTF16LE),
                 QStringLiteral("aé"));
        QCOMPARE(*TextDecoder::decode(QByteArray("\x80\xe9"), TextDecoder::Windows1252),
                 QStringLiteral("€é"));
        QCOMPARE(*TextDecoder::decode(QByteArray("\xf0\x9f\x92\xb6"), TextDecoder::UTF8),
                 QStringLiteral("💶"));
        QVERIFY(!TextDecoder::decode("x", "no-such-encoding"));
        QCOMPARE(TextDecoder::canonicalName("cp1252"), QStringLiteral("windows-1252"));
        QCOMPARE(TextDecoder::canonicalName("latin1"), QStringLiteral("ISO-8859-1"));
        const auto table = TextDecoder::singleByteTable(TextDecoder::Windows1252);
        QVERIFY(table);
        QCOMPARE((*table)[0x80], u'€');
        // UTF-8 takes up to four bytes for a character, so no table of single bytes can describe
        // it.
        QVERIFY(!TextDecoder::singleByteTable(TextDecoder::UTF8));
    }

    void normalizesLineEnds() {
        // A CR LF pair gives one line end, not two, and a lone CR gives one as well.
        QCOMPARE(TextDecoder::normalizeLineEnds("a\r\nb\rc\n\r\n"), QStringLiteral("a\nb\nc\n\n"));
    }
};

QTEST_GUILESS_MAIN(TestTextDecoder)
#include "tst_TextDecoder.moc"
