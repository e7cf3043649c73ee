#include "import/ActivityDictionary.h"
#include "import/OFXReader.h"

#include <QtTest>

class TestActivityText : public QObject {
    Q_OBJECT
private slots:
    // Whatever its characters, a text reads back as it was given, compares and hashes as the QString
    // does, and is told from an absent one.
    void readsBackWhatItWasGiven_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QStringLiteral("CORNER STORE 12");
        QTest::newRow("Latin-1") << QStringLiteral("Crème brûlée à Zürich");
        QTest::newRow("beyond Latin-1") << QStringLiteral("Pâtisserie “Été” – 8€");
        QTest::newRow("beyond the first plane") << QStringLiteral("Café ☕ 🍰");
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("null") << QString();
        QTest::newRow("a NUL inside") << QString::fromUtf16(u"A\0B", 3);
    }
    void readsBackWhatItWasGiven() {
        QFETCH(QString, text);
        const ActivityText kept(text);
        QVERIFY(kept.has_value());
        QCOMPARE(*kept, text);
        QCOMPARE((*kept).isNull(), text.isNull());
        QCOMPARE(kept->size(), text.size());
        QVERIFY(kept == text);
        QVERIFY(kept == std::optional<QString>(text));
        QVERIFY(!(kept == std::nullopt));
        QCOMPARE(std::optional<QString>(kept), std::optional<QString>(text));
        QCOMPARE(kept.value_or(QStringLiteral("fallback")), text);

        // Made again, or from the bytes of a Latin-1 text, it is equal and hashes alike.
        const ActivityText again(QString(text.constData(), text.size()));
        QVERIFY(kept == again && !kept.sharesBlockWith(again));
        QCOMPARE(qHash(kept), qHash(again));
        const QByteArray latin1 = text.toLatin1();
        if (QString::fromLatin1(latin1) == text) {
            const ActivityText fromBytes =
                ActivityText::fromLatin1({latin1.constData(), size_t(latin1.size())});
            QVERIFY(fromBytes == kept);
            QCOMPARE(qHash(fromBytes), qHash(kept));
        }
        QVERIFY(!(kept == ActivityText(text + QLatin1Char('x'))));
    }

    void copiesShareTheirCharactersAndLiveOnTheirOwn() {
        ActivityText absent;
        QVERIFY(!absent && absent == std::nullopt && !(absent == QString()));
        QCOMPARE(absent.value_or(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
        QCOMPARE(std::optional<QString>(absent), std::nullopt);

        ActivityText name(QStringLiteral("Bakery"));
        ActivityText copy = name;
        QVERIFY(copy.sharesBlockWith(name));
        name.reset();
        QVERIFY(!name);
        QCOMPARE(*copy, QStringLiteral("Bakery"));
        ActivityText moved = std::move(copy);
        QCOMPARE(*moved, QStringLiteral("Bakery"));
        moved = std::optional<QString>(QStringLiteral("Café"));
        QCOMPARE(*moved, QStringLiteral("Café"));
        moved = moved; // NOLINT: a text given itself stays
        QCOMPARE(*moved, QStringLiteral("Café"));
        moved = std::nullopt;
        QVERIFY(!moved);
    }

    // The lines of a statement hold a repeated payee, type and posting time once; what is the line's
    // own (its FITID, a memo with a reference) is its own, and every value reads as the file has it.
    void linesShareTheValuesTheyRepeat() {
        QString text = QStringLiteral("<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>20230101<DTEND>20230131");
        for (int i = 0; i < 3; ++i)
            text += QStringLiteral("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20230105120000<TRNAMT>-%1"
                                   "<FITID>F%1<NAME>Café  Zürich &amp; Co<MEMO>CARD REF %1</STMTTRN>")
                        .arg(i + 1);
        text +=
            QStringLiteral("</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20230131</LEDGERBAL></STMTRS></OFX>");
        for (const QByteArray& bytes : {text.toUtf8(), text.toLatin1()}) {
            const ActivityDictionary read = OFXReader::readData(bytes);
            const QList<ActivityLine>& lines = *read.accounts[0].transactions;
            QCOMPARE(lines.size(), 3);
            for (const ActivityLine& line : lines) {
                QCOMPARE(line.name, QStringLiteral("Café Zürich & Co"));
                QVERIFY(line.name.sharesBlockWith(lines[0].name));
                QVERIFY(line.transactionType.sharesBlockWith(lines[0].transactionType));
                QVERIFY(line.DTPOSTED.sharesBlockWith(lines[0].DTPOSTED));
                QCOMPARE(line.DTPOSTED, QStringLiteral("20230105120000"));
            }
            QCOMPARE(lines[2].memo, QStringLiteral("CARD REF 3"));
            QCOMPARE(lines[2].fitID, QStringLiteral("F3"));
            QVERIFY(!lines[1].fitID.sharesBlockWith(lines[2].fitID));
        }
    }
};

QTEST_MAIN(TestActivityText)
#include "tst_ActivityText.moc"
