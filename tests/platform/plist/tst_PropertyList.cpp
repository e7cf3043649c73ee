/*
 * Checks that property lists read from XML and binary give the same values, that written XML reads
 * back, and that unusable data or values are refused with a message. Most inputs come from one
 * fixture: its XML is read directly, turned into the binary form by the plist library itself, or
 * damaged at random. Using the library for the binary form keeps the reader under test from being
 * checked against its own output. Regions with a decimal comma and replacing files on disk have
 * tests of their own.
 */
#include "platform/plist/PropertyList.h"
#include "support/ProcessRegion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <plist/plist.h>

#include <clocale>
#include <cstdlib>

namespace {

// Gives empty bytes when the fixture cannot be opened. Those are no property list, so the tests
// that read a value from it fail instead of passing on nothing.
QByteArray everyKindXml() {
    QFile file(QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/platform/plist/fixtures/every-kind.plist"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value the fixture has to read as in either form. A change to the fixture needs the same
// change here.
QVariantMap everyKindValue() {
    return QVariantMap{
        {"name", QStringLiteral("Zürich & more")},
        {"count", qint64(42)},
        {"debt", qint64(-17)},
        {"rate", 1.0825},
        {"on", true},
        {"off", false},
        {"when", QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59), QTimeZone::utc())},
        {"blob", QByteArray::fromHex("000102ff")},
        {"list", QVariantList{QStringLiteral("EUR"), qint64(6), QVariantMap()}},
    };
}

// Calls the library directly, without PropertyList. The library allocates the output buffer, so it
// is copied into the byte array and then freed here, as is the node tree.
QByteArray binaryForm(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* raw = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &raw, &length);
    QByteArray bytes(raw, length);
    std::free(raw);
    plist_free(root);
    return bytes;
}

// The binary form of `value` with every `marker` byte sequence in it replaced by `replacement`: a way to
// put into a string what the writer would not write.
QByteArray binaryWith(const QVariantMap& value, const QByteArray& marker, const QByteArray& replacement) {
    // The value must have a property list form, because the result of toXml is used unchecked.
    QByteArray bytes = binaryForm(*PropertyList::toXml(value));
    // The binary form stores lengths and offsets, so a replacement as long as its marker leaves
    // the rest of the list valid, and only the replaced bytes can be the reason for a refusal.
    bytes.replace(marker, replacement);
    return bytes;
}

// Built from a count and a character: a literal holding only a NUL would be measured as a C string
// and give an empty array.
const QByteArray nul(1, '\0');

// Random damage to a property list: a byte changed, a piece inserted, removed or repeated. The pieces
// are the shapes that reach the library's corners: markup, entities, NULs, binary markers and lengths.
QByteArray mutate(QByteArray bytes, QRandomGenerator& random) {
    static const QList<QByteArray> pieces{"<",         ">",      "</",      "<key>",   "</key>", "<string>",
                                          "</string>", "<dict>", "</dict>", "<array>", "&#0;",   "&amp;",
                                          "<![CDATA[", "]]>",    nul,       "\x5f",    "\x6f",   "\x0f\x13",
                                          "\xff\xff",  "\xd0",   "<data>",  "<date>",  "<real>", "bplist00"};
    // bounded(4) gives 0 to 3, so one to four changes are made to each copy.
    const int steps = 1 + int(random.bounded(4));
    for (int step = 0; step < steps; ++step) {
        // Earlier steps may have removed everything, and there is no position to draw from an
        // empty array, so position 0 stands in and the insertions still work.
        const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint64(bytes.size())));
        switch (random.bounded(4)) {
        case 0:
            if (!bytes.isEmpty())
                bytes[at] = char(random.bounded(256));
            break;
        case 1:
            bytes.insert(at, pieces[qsizetype(random.bounded(quint64(pieces.size())))]);
            break;
        case 2:
            // Takes out 0 to 15 bytes; a count that reaches past the end only removes what is
            // there.
            bytes.remove(at, qsizetype(random.bounded(quint64(16))));
            break;
        default:
            // mid() makes a copy first, so the piece stays intact while the same array grows. Up
            // to 31 bytes are doubled in place.
            bytes.insert(at, bytes.mid(at, qsizetype(random.bounded(quint64(32)))));
            break;
        }
    }
    return bytes;
}

} // namespace

class TestPropertyList : public QObject {
    Q_OBJECT
private slots:
    void readsEveryKindFromXml() {
        std::optional<QVariant> value = PropertyList::fromData(everyKindXml());
        QVERIFY(value.has_value());
        QCOMPARE(value->toMap(), everyKindValue());
    }

    void readsTheBinaryFormAlike() {
        const QByteArray binary = binaryForm(everyKindXml());
        // Makes sure the helper really produced the binary form; otherwise this would only read
        // XML a second time.
        QVERIFY(binary.startsWith("bplist00"));
        std::optional<QVariant> value = PropertyList::fromData(binary);
        QVERIFY(value.has_value());
        QCOMPARE(value->toMap(), everyKindValue());
    }

    void writtenXmlReadsBackTheSame() {
        QVariantMap original = everyKindValue();
        original.insert("millis", QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 250), QTimeZone::utc()));
        // This is 2^53 + 1, which a double cannot hold. Had the number passed through one, it
        // would come back as 9007199254740992.
        original.insert("big", qint64(9007199254740993LL));
        std::optional<QByteArray> xml = PropertyList::toXml(original);
        QVERIFY(xml.has_value());
        QVERIFY(xml->startsWith("<?xml"));
        std::optional<QVariant> back = PropertyList::fromData(*xml);
        QVERIFY(back.has_value());
        // XML dates hold whole seconds: the fraction is dropped, before the reference year too.
        original["millis"] = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58), QTimeZone::utc());
        QCOMPARE(back->toMap(), original);
    }

    // Reals are read and written the same whatever region the process runs in: where the decimal mark is a
    // comma, the C library alone would read "1.0825" as 1 and "0.376" as 0.
    void realsDoNotDependOnTheRegion_data() {
        QTest::addColumn<QByteArray>("region");
        QTest::newRow("German") << QByteArray("de_DE.UTF-8");
        QTest::newRow("French") << QByteArray("fr_FR.UTF-8");
        QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8");
    }

    void realsDoNotDependOnTheRegion() {
        QFETCH(QByteArray, region);
        test::ProcessRegion inRegion(region);
        // A region the machine cannot enter fails the row instead of skipping it, so the check
        // cannot silently go missing.
        if (!inRegion.entered())
            QFAIL(inRegion.failure());
        QCOMPARE(std::localeconv()->decimal_point, ","); // the region really writes a decimal comma

        // Covers a value below one, a negative one with an exponent and one with digits on both
        // sides of the point: -2.5e-3 has to read as -0.0025.
        const QByteArray tiny =
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
            "<real>0.376</real><real>-2.5e-3</real><real>123456.789</real></array></plist>";
        QCOMPARE(PropertyList::fromData(tiny)->toList(), (QVariantList{0.376, -0.0025, 123456.789}));
        QCOMPARE(PropertyList::fromData(everyKindXml())->toMap(), everyKindValue());

        const QVariantMap written{{"rate", 0.376}, {"small", 1.5e-9}, {"large", -9.75e12}};
        const QByteArray xml = PropertyList::toXml(written).value();
        // Neither the keys nor the numbers call for a comma, so one in the text could only be a
        // regional decimal mark.
        QVERIFY2(!xml.contains(','), xml.constData());
        QCOMPARE(PropertyList::fromData(xml)->toMap(), written);
        QCOMPARE(std::localeconv()->decimal_point, ","); // the rest of the process keeps its region
    }

    void refusesDataThatIsNoPropertyList_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("rates: EUR 1.1");
        QTest::newRow("cut XML") << everyKindXml().left(200);
        QTest::newRow("binary magic only") << QByteArray("bplist00");
        // A binary list ends in a 32-byte trailer that says where its offset table lies. Cutting
        // 20 bytes leaves the start intact but breaks that trailer.
        QTest::newRow("cut binary") << binaryForm(everyKindXml()).chopped(20);
        // A NUL would end the process in the library (a string) or cut a key short.
        QTest::newRow("NUL in an XML string") << QByteArray("<string>a") + nul + "</string>";
        QTest::newRow("NUL in an XML key") << "<dict><key>a" + nul + "b</key><true/></dict>";
        QTest::newRow("NUL before the XML") << nul + "<true/>";
        QTest::newRow("NUL in a binary string")
            << binaryWith({{"name", QStringLiteral("xQy")}}, "xQy", "x" + nul + "y");
        QTest::newRow("NUL in a binary key") << binaryWith({{"kQy", true}}, "kQy", "k" + nul + "y");
        // The é makes the writer choose UTF-16 in big-endian order, where Q is the bytes 00 51.
        // Both become zero, which is one NUL character. Marker and replacement need explicit
        // lengths because they contain NULs.
        QTest::newRow("NUL in a binary UTF-16 string")
            << binaryWith({{"name", QStringLiteral("\u00e9Q")}}, QByteArray("\0Q", 2), QByteArray(2, '\0'));
        // After the 8-byte header the dictionary takes offsets 8 to 10, the key starts at 11 and
        // the value at 13, so the offset table reads 08 0b 0d. The first two become 240 and 241,
        // past the end of a list of some 50 bytes.
        QTest::newRow("binary offsets beyond the table")
            << binaryWith({{"a", true}}, QByteArray("\x08\x0b", 2), QByteArray("\xf0\xf1", 2));
    }
    void refusesDataThatIsNoPropertyList() {
        QFETCH(QByteArray, data);
        QString message;
        QVERIFY(!PropertyList::fromData(data, &message).has_value());
        QVERIFY(!message.isEmpty());
    }

    void refusesValuesWithoutPropertyListForm_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty value") << QVariant();
        QTest::newRow("point") << QVariant(QPoint(1, 2));
        // The first element is fine, so the refusal has to come from the second and cover the
        // whole list instead of leaving the bad element out.
        QTest::newRow("nested in a list") << QVariant(QVariantList{1, QVariant(QSize(1, 1))});
        QTest::newRow("nested in a map") << QVariant(QVariantMap{{"a", QVariantMap{{"b", QVariant()}}}});
        QTest::newRow("invalid date") << QVariant(QDateTime());
        QTest::newRow("NUL in a string") << QVariant(QVariantList{QStringLiteral("a") + QChar(0)});
        QTest::newRow("NUL in a key") << QVariant(QVariantMap{{QStringLiteral("a") + QChar(0), 1}});
    }
    void refusesValuesWithoutPropertyListForm() {
        QFETCH(QVariant, value);
        QString message;
        QVERIFY(!PropertyList::toXml(value, &message).has_value());
        QVERIFY(!message.isEmpty());
    }

    // Damaged copies of both forms: each reads as a value or is refused with a reason, and what reads
    // writes out again. The seed is fixed, so a failure repeats.
    void damagedListsAreReadOrRefused() {
        const QList<QByteArray> originals{everyKindXml(), binaryForm(everyKindXml())};
        QRandomGenerator random(0x9115);
        for (int round = 0; round < 20000; ++round) {
            // Even rounds damage the XML and odd ones the binary form. The generator runs on from
            // round to round, so a round depends on those before it; the hex in a failure message
            // gives the input by itself.
            const QByteArray damaged = mutate(originals[round % 2], random);
            QString message;
            const std::optional<QVariant> value = PropertyList::fromData(damaged, &message);
            if (!value) {
                QVERIFY2(!message.isEmpty(), damaged.toHex().constData());
                continue;
            }
            // toXml may refuse a value that was read, and that is accepted here. Only when it does
            // write must its output read back.
            if (const std::optional<QByteArray> xml = PropertyList::toXml(*value))
                QVERIFY2(PropertyList::fromData(*xml).has_value(), damaged.toHex().constData());
        }
    }

    void writesFilesWholeAndReadsThemBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath("DatabaseMetadata.plist");
        QVERIFY(PropertyList::writeXmlFile(QVariantMap{{"DLMetadataDataCompatibilityVersionKey", 6}}, path));
        // The second write goes to an existing path and has to replace the content: 7 is read back
        // below, not 6.
        QVERIFY(PropertyList::writeXmlFile(QVariantMap{{"DLMetadataDataCompatibilityVersionKey", 7}}, path));
        std::optional<QVariant> value = PropertyList::readFile(path);
        QVERIFY(value.has_value());
        QCOMPARE(value->toMap(), (QVariantMap{{"DLMetadataDataCompatibilityVersionKey", qint64(7)}}));
        // Only the finished file is left: no temporary sibling.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"DatabaseMetadata.plist"});
    }

    void aFailedWriteLeavesTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.plist");
        QVERIFY(PropertyList::writeXmlFile(QVariantMap{{"kept", true}}, path));
        QString message;
        // A point has no property list form, so this write fails on the value, while the path
        // itself is fine. The old content has to survive it.
        QVERIFY(!PropertyList::writeXmlFile(QVariantMap{{"bad", QVariant(QPoint())}}, path, &message));
        QVERIFY(!message.isEmpty());
        QCOMPARE(PropertyList::readFile(path)->toMap(), (QVariantMap{{"kept", true}}));
        // Here the value is fine but the folder does not exist. The writer is expected to fail,
        // not to create the folder.
        QVERIFY(!PropertyList::writeXmlFile(QVariantMap{{"a", 1}}, dir.filePath("missing/folder.plist"),
                                            &message));
        QVERIFY(!PropertyList::readFile(dir.filePath("missing/folder.plist"), &message).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_PropertyList.moc"
