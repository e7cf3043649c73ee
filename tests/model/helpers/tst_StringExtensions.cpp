/*
 * Checks the free string functions for blankness, trimming, plain and regex search, and reading a
 * file as text. Most tests are table-driven: Qt Test runs the function once for each row of its
 * _data() twin, and QFETCH picks the columns by name. Two distinctions run through the checks: a
 * null QString means there is no text while an empty one is a text, and some bad arguments give
 * DLNotFound while others end in an assertion.
 */
#include "model/helpers/StringExtensions.h"
#include "support/AssertionCheck.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStringExtensions : public QObject {
    Q_OBJECT
private slots:
    void blankAndPresent_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::addColumn<bool>("present");
        // A null string is neither blank nor present, so isPresent_dl() is not simply the negation
        // of isBlank_dl().
        QTest::newRow("absent") << QString() << false << false;
        QTest::newRow("empty") << QStringLiteral("") << true << false;
        QTest::newRow("one blank") << " " << true << false;
        QTest::newRow("newlines and tabs") << "\n\t\r\n" << true << false;
        // U+00A0 lies outside ASCII, so a test for plain spaces, tabs and newlines alone would
        // miss it.
        QTest::newRow("no-break space") << QString::fromUtf8("\u00A0") << true << false;
        QTest::newRow("word") << "Rent" << false << true;
        QTest::newRow("word in blanks") << "  Rent \n" << false << true;
    }

    void blankAndPresent() {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        QFETCH(bool, present);
        QCOMPARE(isBlank_dl(text), blank);
        QCOMPARE(isPresent_dl(text), present);
    }

    void trims() { QCOMPARE(trim_dl(QStringLiteral(" \t Rent \n")), QStringLiteral("Rent")); }

    void searches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("found") << "ACME Payroll ACME"
                               << "ACME" << 0 << 0 << 0;
        // Starting at 1 skips the match at 0. "ACME " takes indexes 0 to 4 and "Payroll " 5 to 12,
        // so the second hit is at 13, counted from the start of the text and not from the search
        // start.
        QTest::newRow("from an index") << "ACME Payroll ACME"
                                       << "ACME" << 0 << 1 << 13;
        QTest::newRow("case matters") << "acme payroll"
                                      << "ACME" << 0 << 0 << int(DLNotFound);
        QTest::newRow("ignoring case") << "acme payroll"
                                       << "ACME" << int(DLCaseInsensitiveSearch) << 0 << 0;
        // A start equal to the length, 4 for "acme", is allowed and finds nothing. One past the
        // length is an assertion, as the last search test shows.
        QTest::newRow("from the end") << "acme"
                                      << "a" << 0 << 4 << int(DLNotFound);
    }

    void searches() {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(int, options);
        QFETCH(int, from);
        QFETCH(int, expected);
        QCOMPARE(indexOfString_dl(text, find, options, from), qsizetype(expected));
    }

    void regexSearches_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("ignores case") << "Card PURCHASE 12/03"
                                      << "purchase" << 0 << 5;
        // From index 1 the rest begins "2/03", which lacks a first digit, so the match is the
        // second date, at 10.
        QTest::newRow("from an index") << "12/03 and 14/03"
                                       << "\\d\\d/\\d\\d" << 1 << 10;
        QTest::newRow("no match") << "Rent"
                                  << "\\d" << 0 << int(DLNotFound);
        // A broken pattern counts as no match here, whereas isMatchedByRegex_dl() ends in an
        // assertion for one.
        QTest::newRow("pattern that does not compile") << "Rent"
                                                       << "(" << 0 << int(DLNotFound);
    }

    void regexSearches() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(int, from);
        QFETCH(int, expected);
        QCOMPARE(indexOfRegex_dl(text, pattern, from), qsizetype(expected));
    }

    void regexMatchesAnywhere() {
        QVERIFY(isMatchedByRegex_dl(QStringLiteral("Backups/Ducatel_2021-05-07_09-05-03.zip"),
                                    QStringLiteral("Ducatel_\\d{4}-\\d{2}-\\d{2}")));
        // Unlike indexOfRegex_dl(), this match respects case: the small "d" is enough to fail it.
        QVERIFY(!isMatchedByRegex_dl(QStringLiteral("ducatel_2021"), QStringLiteral("Ducatel_\\d")));
        QVERIFY(test::endsInAssertion([] { isMatchedByRegex_dl(QStringLiteral("x"), QStringLiteral("[a")); },
                                      QStringLiteral("error creating regex: [a")));
    }

    void searchStartBeyondTheEndIsAnAssertion() {
        // The text has length 3, so 4 is the smallest start that is refused.
        QVERIFY(test::endsInAssertion(
            [] { indexOfString_dl(QStringLiteral("abc"), QStringLiteral("a"), 0, 4); }, "beyond the end"));
    }

    void readsFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC") << QString::fromUtf8("Café €");
        // The literal is split after the mark because a hex escape takes every hex digit that
        // follows: written in one piece, the "Caf" would be swallowed by the escape.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF"
                                                       "Caf\xC3\xA9")
                                         << QString::fromUtf8("Café");
        // The bytes contain zeros, so the length must be given or QByteArray would stop at the
        // first one. It is 2 for the mark plus 4 characters of 2 bytes, 10 in all.
        QTest::newRow("UTF-16 little-endian with mark") << QByteArray("\xFF\xFE"
                                                                      "C\0a\0f\0\xE9\0",
                                                                      10)
                                                        << QString::fromUtf8("Café");
        QTest::newRow("UTF-16 big-endian with mark")
            << QByteArray("\xFE\xFF\0C\0a\0f\0\xE9", 10) << QString::fromUtf8("Café");
        // In UTF-8 the byte E9 must be followed by continuation bytes. A blank follows here, so
        // the whole file is read as Latin-1, and its line ending stays CR LF.
        QTest::newRow("ISO Latin-1 that is no UTF-8")
            << QByteArray("NAME:Caf\xE9 M\xFCller\r\n") << QString::fromUtf8("NAME:Café Müller\r\n");
        QTest::newRow("UTF-8 cut inside a character falls back to Latin-1")
            << QByteArray("ab\xC3") << QString::fromUtf8("ab\u00C3");
        QTest::newRow("empty file") << QByteArray() << QStringLiteral("");
    }

    void readsFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("statement.qif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the buffered bytes, so the function under test finds the complete file
        // on disk.
        file.close();
        Error error;
        const QString text = stringWithContentsOfFile_dl(path, &error);
        // QCOMPARE treats a null and an empty QString as equal. Only this check makes sure that an
        // empty file gives an empty text and not the null that stands for failure.
        QVERIFY(!text.isNull());
        QCOMPARE(text, expected);
    }

    void reportsFilesThatCannotBeRead() {
        QTemporaryDir folder;
        Error error;
        QVERIFY(stringWithContentsOfFile_dl(folder.filePath(QStringLiteral("missing.ofx")), &error).isNull());
        QCOMPARE(error.domain, DLFileErrorDomain);
        QCOMPARE(error.code, 4);
        QVERIFY(error.localizedDescription.contains(QStringLiteral("missing.ofx")));

        // A folder exists but cannot be read as a file. Only the domain is compared, as the code
        // may differ from the 4 of a missing file.
        Error folderError;
        QVERIFY(stringWithContentsOfFile_dl(folder.path(), &folderError).isNull());
        QCOMPARE(folderError.domain, DLFileErrorDomain);
        // Without a place for the error, still no text and no crash.
        QVERIFY(stringWithContentsOfFile_dl(folder.filePath(QStringLiteral("missing.ofx"))).isNull());
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include after it is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestStringExtensions)
#include "tst_StringExtensions.moc"
