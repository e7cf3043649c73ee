/*
 * Puts the OFX, QIF and CSV readers under damaged and oversized input and accepts two outcomes: a
 * normal return or an ImportException that has a name. One path takes fixture files, changes a few
 * bytes or pieces with a seeded generator and passes the result through a reader and
 * ActivityCleanup. The other builds fixed large inputs and sends each to all the readers under a
 * time limit. Both judge a reading through survives, while refusedOrRead lets several readings of
 * one input follow each other. The message handler set in initTestCase stays in place for the
 * whole run.
 */
#include "import/ActivityCleanup.h"
#include "import/CSVImportSettings.h"
#include "import/CSVReader.h"
#include "import/ImportException.h"
#include "import/ImportTestSupport.h"
#include "import/OFXReader.h"
#include "import/QIFReader.h"
#include "import/SimpleCSVParser.h"
#include "platform/text/TextDecoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <functional>

// Feeds mutated copies of the fixtures to every reader: each must return a record or raise one of the
// named import exceptions; anything else (another exception, a crash, a sanitizer report) fails.
// The seed is fixed, so a failure repeats.
class TestReaderFuzz : public QObject {
    Q_OBJECT

    QList<QByteArray> fixtures(const QStringList& patterns) {
        QList<QByteArray> files;
        const QDir folder(test::fixture(QString()));
        // entryList sorts by name by default, so the seeds come in a stable order and a round
        // number leads to the same file again. Adding or renaming a fixture shifts which seed a
        // round uses.
        for (const QString& name : folder.entryList(patterns, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.append(file.readAll());
        }
        return files;
    }

    // Works on its own copy of the bytes, so the seed stays intact for later rounds. Every draw
    // comes from the one generator: adding, removing or reordering a draw changes all inputs that
    // follow it.
    static QByteArray mutate(QByteArray bytes, QRandomGenerator& random) {
        // Pieces of the formats' own structure, next to separators and stray bytes. Random bytes
        // alone would seldom form a tag, a header or a record end.
        static const QList<QByteArray> tokens{"<",         ">",          "</",
                                              "<STMTTRN>", "</STMTTRN>", "<STMTRS>",
                                              "<TRNAMT>",  "<NAME>",     "&amp;",
                                              "^\n",       "!Account\n", "!Type:Bank\n",
                                              "\"",        ",",          ";",
                                              "\t",        "\n",         "\r",
                                              "\r\n",      "\xff\xfe",   "\xef\xbb\xbf",
                                              "(",         ")",          "9999999999999999999999",
                                              "-",         ".",          "\x80",
                                              "\xc3",      "\0",         "S\n$\n"};
        // bounded(4) gives 0 to 3, so one to four changes are stacked on an input.
        const int steps = 1 + int(random.bounded(4));
        for (int step = 0; step < steps; ++step) {
            // Read again at each step because the step before may have grown, cut or emptied the
            // bytes.
            const qsizetype size = bytes.size();
            // The position lies within the bytes, at most size - 1. Empty input gets 0 without a
            // draw, and the cases that index a byte check the size again for that reason.
            const qsizetype at = size > 0 ? qsizetype(random.bounded(quint64(size))) : 0;
            switch (random.bounded(6)) {
            case 0:
                if (size > 0)
                    bytes[at] = char(random.bounded(256));
                break;
            case 1:
                bytes.insert(at, tokens[qsizetype(random.bounded(quint64(tokens.size())))]);
                break;
            case 2:
                // Takes out 0 to 63 bytes. Near the end the count may reach past the data, and
                // QByteArray then removes just what is there.
                bytes.remove(at, qsizetype(random.bounded(quint64(64))));
                break;
            case 3: {
                // Repeats up to 199 bytes in place, clipped to what is left: with size 50 and
                // position 40, at most 10 are doubled. This yields repeated tags, fields and
                // records.
                const qsizetype length =
                    std::min<qsizetype>(size - at, qsizetype(random.bounded(quint64(200))));
                bytes.insert(at, bytes.mid(at, length));
                break;
            }
            case 4:
                // Cuts the input off in the middle of whatever stands there; a position of 0
                // leaves nothing, so empty input is tried too.
                bytes.truncate(at);
                break;
            default:
                if (size > 1)
                    std::swap(bytes[at], bytes[qsizetype(random.bounded(quint64(size)))]);
                break;
            }
        }
        return bytes;
    }

    // One of several readings of the same input: its refusal is clean, anything else goes on to fail.
    template <typename Read> static void refusedOrRead(Read read) {
        // Without this catch the first refusal would leave the caller's lambda, and the readings
        // after it would never see the input. Other exceptions pass through to survives.
        try {
            read();
        } catch (const ImportException&) {
        }
    }

    static QString text(const QByteArray& bytes) {
        // Bytes whose encoding is not recognised are decoded as Latin-1. If decoding fails as
        // well, the readers get an empty text, which they also have to cope with.
        const QString encoding = TextDecoder::detectEncoding(bytes).value_or(TextDecoder::Latin1);
        return TextDecoder::decode(bytes, encoding).value_or(QString());
    }

    // Runs one reading; a named import exception counts as a clean refusal.
    template <typename Read> static bool survives(Read read, int& refused) {
        try {
            read();
        } catch (const ImportException& exception) {
            // The name is what identifies the kind of failure, so a refusal without one counts as
            // a failed reading.
            if (exception.name().isEmpty())
                return false;
            ++refused;
        } catch (...) {
            // Turned into a result instead of passed on, so the caller can still report which
            // input or reader it was.
            return false;
        }
        return true;
    }

    template <typename Read> void fuzz(const QStringList& patterns, int rounds, Read read) {
        const QList<QByteArray> seeds = fixtures(patterns);
        // An empty seed list would make the modulo below divide by zero, and a wrong fixture
        // folder would otherwise go unnoticed.
        QVERIFY(!seeds.isEmpty());
        // Created anew in each call, so the inputs of one reader do not depend on which other
        // tests ran before it.
        QRandomGenerator random(20240601);
        QElapsedTimer clock;
        // The time is looked at after each round, so at least one round runs and a round under way
        // is not interrupted. A slow build may stop before the full count and try fewer inputs.
        clock.start();
        int refused = 0;
        for (int round = 0; round < rounds; ++round) {
            // The seeds are taken in turn: with 5 of them, round 7 mutates the one at index 2.
            const QByteArray input = mutate(seeds[qsizetype(round) % seeds.size()], random);
            // On failure the input is printed percent-encoded, apart from spaces, angle brackets,
            // slashes and newlines. It stays readable and can be decoded back to the exact bytes.
            if (!survives([&] { read(input); }, refused))
                QFAIL(qPrintable(QStringLiteral("round %1 raised an unnamed exception on:\n%2")
                                     .arg(round)
                                     .arg(QString::fromLatin1(input.toPercentEncoding(" <>/\n")))));
            // A bound on the whole run, not a measure: sanitizer builds are slower.
            if (clock.elapsed() > 1500)
                break;
        }
        qInfo("%d inputs refused with a named exception", refused);
    }

    // Inputs of the shapes that once made a reader take time far beyond its input's size: runs of blank
    // lines before a missing header (a pattern with nested repetition), records without their "^" (record
    // splitting that searched to the end for each), open parentheses and long digit runs (patterns that
    // backtracked), amounts far larger than an exact decimal holds, and many open or unclosed tags.
    static QList<QPair<QString, QByteArray>> hangShapes() {
        const auto times = [](const QByteArray& piece, int count) { return piece.repeated(count); };
        const QByteArray digits(100000, '9');
        // Ends inside an open transaction that has a date but no amount. A shape adds its own
        // TRNAMT and whatever else it needs, and ofxEnd then closes the transaction and the lists
        // around it.
        const QByteArray ofxStart =
            "<OFX><STMTRS><ACCTID>1<BANKTRANLIST><DTSTART>20230101<DTEND>20230131<STMTTRN><DTPOSTED>20230105";
        const QByteArray ofxEnd = "</STMTTRN></BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20230131</LEDGERBAL>";
        // The counts follow the kind of growth to be caught. Where nested repetition makes the
        // work multiply with each line, 40 blank lines are enough; growth with the square of the
        // size needs thousands, such as 4000 records of three lines each.
        return {
            {"blank lines, no header", times("\n", 40)},
            {"many blank lines, no header", times(" \n\t\n", 20000)},
            {"blank lines, then a header", times("\n", 40000) + "!Type:Bank\nD1/1/23\nT1\n^\n"},
            {"records without their ^", "!Type:Bank\n" + times("D1/5/23\nT-1.00\nPSHOP\n", 4000)},
            {"records with their ^", "!Type:Bank\n" + times("D1/5/23\nT-1.00\nPSHOP\n^\n", 4000)},
            {"an account block without its header", "!Account\n" + times("NChecking\n\n", 20000)},
            {"account lines only", times("!Account\n", 20000)},
            {"open parentheses", "!Type:Bank\nD1/1/23\nT" + times("(", 100000) + "\n^\n"},
            {"a long digit run as a date", "!Type:Bank\nD" + digits + "\nT1\n^\n"},
            {"a long amount", "!Type:Bank\nD1/1/23\nT-" + digits + ".00\n^\n"},
            {"a long amount in a cell", "Date,Payee,Amount\n1/2/23,x," + digits + "\n"},
            {"a long date in a cell", "Date,Payee,Amount\n" + digits + ",x,1\n"},
            {"a long OFX amount", ofxStart + "<TRNAMT>-" + digits + ofxEnd},
            {"a giant exponent", ofxStart + "<TRNAMT>-1e6144" + ofxEnd},
            {"many open transactions", ofxStart + times("<STMTTRN><TRNAMT>1", 20000) + ofxEnd},
            {"many unclosed wrappers", ofxStart + "<TRNAMT>1" + times("<NAME><![CDATA[x", 20000) + ofxEnd},
            {"many angle brackets", times("<", 200000)},
        };
    }

private slots:
    // QtTest calls this once before the tests. The handler prints to stderr whatever is not a
    // debug message starting with that prefix, the count from fuzz included.
    void initTestCase() {
        // The amount reader logs every refusal; thousands of lines say nothing here.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg || !message.startsWith(QLatin1String("originalAmountString")))
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    }

    void ofxReader() {
        // The reader gets the raw bytes, so finding the encoding is part of what is tested. Each
        // input has its own settings object, and nothing can carry over from one round to the
        // next.
        fuzz({"*.ofx", "*.qfx"}, 4000, [](const QByteArray& input) {
            ActivityDictionary dictionary = OFXReader::readData(input);
            ImportAccountSettings settings;
            ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        });
    }

    void qifReaders() {
        fuzz({"*.qif"}, 2000, [](const QByteArray& input) {
            const QString qif = text(input);
            // The first two readings may refuse without ending the round. The last one is left
            // unwrapped, so its refusal is the one that survives counts.
            refusedOrRead([&] {
                ActivityDictionary dictionary = QIFReader::parseForTransactions(qif);
                ImportAccountSettings settings;
                ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
            });
            refusedOrRead([&] { QIFReader::parse(qif); });
            QIFReader::parseTransactionsOnlyStringFromApp(qif);
        });
    }

    // Each shape goes through every reader and the clean-up; each must answer (a record or a named
    // refusal) within a bound far above what linear work on it takes, in any build.
    void hangShapesAnswerPromptly_data() {
        QTest::addColumn<QByteArray>("input");
        for (const auto& [name, input] : hangShapes())
            QTest::newRow(qPrintable(name)) << input;
    }
    void hangShapesAnswerPromptly() {
        QFETCH(QByteArray, input);
        using namespace CSVImportSettings;
        // The columns follow the "Date,Payee,Amount" header of the two cell shapes. The other
        // shapes go through the same mapping although they are not CSV.
        const QVariantMap settings{
            {CSVHasHeaderKey, true},
            {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
        // Latin-1 turns each byte into one character, so the text is as long as the shape and no
        // decoder takes part in the timing.
        const QString text = QString::fromLatin1(input);
        // The position in this list is the number a failure message shows: 0 is OFX, 1 the QIF
        // bank route, 2 QIF accounts, 3 QIF transactions only, 4 the QIF content check and 5 CSV.
        // The lambdas hold references to locals and must not outlive this function.
        const QList<std::function<void()>> readings{
            [&] {
                ActivityDictionary dictionary = OFXReader::readData(input);
                ImportAccountSettings memory;
                ActivityCleanup::preprocessActivityDictionary(dictionary, memory);
            },
            [&] {
                ActivityDictionary dictionary = QIFReader::parseForTransactions(text);
                ImportAccountSettings memory;
                ActivityCleanup::preprocessActivityDictionary(dictionary, memory);
            },
            [&] { QIFReader::parse(text); },
            [&] { QIFReader::parseTransactionsOnlyStringFromApp(text); },
            [&] { QIFReader::stringContainsOnlyTransactions(text); },
            [&] {
                if (const std::optional<CSVRows> rows = SimpleCSVParser::parseText(text)) {
                    CSVReader::accountDictionaryFromRows(*rows, settings);
                    ActivityDictionary dictionary = CSVReader::readRows(*rows, settings);
                    ImportAccountSettings memory;
                    ActivityCleanup::preprocessActivityDictionary(dictionary, memory);
                }
            },
        };
        for (qsizetype reader = 0; reader < readings.size(); ++reader) {
            // A new clock for each reader, so a slow one does not use up the time of the next. The
            // limit is compared after the reading has returned.
            QElapsedTimer clock;
            clock.start();
            int refused = 0;
            QVERIFY2(survives(readings[reader], refused),
                     qPrintable(QStringLiteral("reader %1").arg(reader)));
            QVERIFY2(clock.elapsed() < 3000,
                     qPrintable(QStringLiteral("reader %1 took %2 ms").arg(reader).arg(clock.elapsed())));
        }
    }

    void csvReading() {
        using namespace CSVImportSettings;
        fuzz({"*.csv"}, 4000, [](const QByteArray& input) {
            const std::optional<CSVRows> rows = SimpleCSVParser::parseText(text(input));
            // Text that gives no rows is a normal outcome here; it counts as survived and not as
            // refused.
            if (!rows)
                return;
            const QVariantMap settings{
                {CSVHasHeaderKey, true},
                {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
            // Wrapped so that a refusal of the account reading does not keep readRows and the
            // clean-up from getting the same rows.
            refusedOrRead([&] { CSVReader::accountDictionaryFromRows(*rows, settings); });
            ActivityDictionary dictionary = CSVReader::readRows(*rows, settings);
            ImportAccountSettings memory;
            ActivityCleanup::preprocessActivityDictionary(dictionary, memory);
        });
    }
};

QTEST_GUILESS_MAIN(TestReaderFuzz)
#include "tst_ReaderFuzz.moc"
