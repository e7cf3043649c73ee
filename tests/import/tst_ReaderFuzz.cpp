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

// Feeds mutated copies of the fixtures to every reader: each must return a record or raise one of the
// named import exceptions; anything else (another exception, a crash, a sanitizer report) fails.
// The seed is fixed, so a failure repeats.
class TestReaderFuzz : public QObject {
    Q_OBJECT

    QList<QByteArray> fixtures(const QStringList& patterns) {
        QList<QByteArray> files;
        const QDir folder(test::fixture(QString()));
        for (const QString& name : folder.entryList(patterns, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                files.append(file.readAll());
        }
        return files;
    }

    static QByteArray mutate(QByteArray bytes, QRandomGenerator& random) {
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
        const int steps = 1 + int(random.bounded(4));
        for (int step = 0; step < steps; ++step) {
            const qsizetype size = bytes.size();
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
                bytes.remove(at, qsizetype(random.bounded(quint64(64))));
                break;
            case 3: {
                const qsizetype length =
                    std::min<qsizetype>(size - at, qsizetype(random.bounded(quint64(200))));
                bytes.insert(at, bytes.mid(at, length));
                break;
            }
            case 4:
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
        try {
            read();
        } catch (const ImportException&) {
        }
    }

    static QString text(const QByteArray& bytes) {
        const QString encoding = TextDecoder::detectEncoding(bytes).value_or(TextDecoder::Latin1);
        return TextDecoder::decode(bytes, encoding).value_or(QString());
    }

    // Runs one reading; a named import exception counts as a clean refusal.
    template <typename Read> static bool survives(Read read, int& refused) {
        try {
            read();
        } catch (const ImportException& exception) {
            if (exception.name().isEmpty())
                return false;
            ++refused;
        } catch (...) {
            return false;
        }
        return true;
    }

    template <typename Read> void fuzz(const QStringList& patterns, int rounds, Read read) {
        const QList<QByteArray> seeds = fixtures(patterns);
        QVERIFY(!seeds.isEmpty());
        QRandomGenerator random(20240601);
        QElapsedTimer clock;
        clock.start();
        int refused = 0;
        for (int round = 0; round < rounds; ++round) {
            const QByteArray input = mutate(seeds[qsizetype(round) % seeds.size()], random);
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

private slots:
    void initTestCase() {
        // The amount reader logs every refusal; thousands of lines say nothing here.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtInfoMsg || !message.startsWith(QLatin1String("originalAmountString")))
                fprintf(stderr, "%s\n", qPrintable(message));
        });
    }

    void ofxReader() {
        fuzz({"*.ofx", "*.qfx"}, 4000, [](const QByteArray& input) {
            ActivityDictionary dictionary = OFXReader::readData(input);
            ImportAccountSettings settings;
            ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
        });
    }

    void qifReaders() {
        fuzz({"*.qif"}, 2000, [](const QByteArray& input) {
            const QString qif = text(input);
            refusedOrRead([&] {
                ActivityDictionary dictionary = QIFReader::parseForTransactions(qif);
                ImportAccountSettings settings;
                ActivityCleanup::preprocessActivityDictionary(dictionary, settings);
            });
            refusedOrRead([&] { QIFReader::parse(qif); });
            QIFReader::parseTransactionsOnlyStringFromApp(qif);
        });
    }

    void csvReading() {
        using namespace CSVImportSettings;
        fuzz({"*.csv"}, 4000, [](const QByteArray& input) {
            const std::optional<CSVRows> rows = SimpleCSVParser::parseText(text(input));
            if (!rows)
                return;
            const QVariantMap settings{
                {CSVHasHeaderKey, true},
                {CSVColumnMappingKey, QVariantMap{{CSVDateKey, 0}, {CSVPayeeKey, 1}, {CSVAmountKey, 2}}}};
            refusedOrRead([&] { CSVReader::accountDictionaryFromRows(*rows, settings); });
            ActivityDictionary dictionary = CSVReader::readRows(*rows, settings);
            ImportAccountSettings memory;
            ActivityCleanup::preprocessActivityDictionary(dictionary, memory);
        });
    }
};

QTEST_GUILESS_MAIN(TestReaderFuzz)
#include "tst_ReaderFuzz.moc"
