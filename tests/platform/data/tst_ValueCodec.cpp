#include "support/FixtureStore.h"

#include "model/Currency.h"
#include "platform/data/ValueCodec.h"
#include "support/TestSupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using test::dec;

namespace {
// A decimal anywhere in the type's range: a coefficient of 1 to 34 random digits at any exponent.
Decimal randomDecimal(QRandomGenerator& random) {
    std::string text = random.bounded(2) ? "-" : "";
    const int digits = 1 + int(random.bounded(34));
    for (int i = 0; i < digits; ++i)
        text += char('0' + random.bounded(10));
    text += 'e';
    text += std::to_string(-6176 + int(random.bounded(6111 + 6176 + 1)));
    return *Decimal::fromString(text);
}

QString withUnits(std::initializer_list<char16_t> units) {
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}
} // namespace

class TestValueCodec : public QObject {
    Q_OBJECT
private slots:
    // Written into the store and read back by another context, every decimal is the same number with the
    // same text, and the store orders them as numbers. The seed is fixed.
    void everyDecimalSurvivesTheStore() {
        const Decimal most = dec("9999999999999999999999999999999999e6111");
        QList<Decimal> values{most,           -most,
                              dec("1e-6176"), dec("-1e-6176"),
                              dec("1e200"),   dec("1e-200"),
                              dec("0"),       dec("0.01"),
                              dec("-12.34"),  dec("9999999999999999999999999999999999e-6176")};
        QRandomGenerator random(0xdec1);
        while (values.size() < 1500)
            values.append(randomDecimal(random));

        test::FixtureStore fixture;
        QVERIFY(fixture.context);
        for (qsizetype i = 0; i < values.size(); ++i) {
            Currency* currency = Currency::insertInContext(*fixture.context);
            currency->setCode(QStringLiteral("C%1").arg(i, 4, 10, QChar(u'0')));
            currency->setName(QStringLiteral("Currency %1").arg(i));
            currency->setRate(values[i]);
        }
        Error error;
        QVERIFY2(fixture.context->save(&error), qPrintable(error.localizedDescription));

        std::unique_ptr<ObjectContext> reader = fixture.freshContext();
        FetchRequest request = FetchRequest::forEntity(QStringLiteral("Currency"));
        request.sortDescriptors = {SortDescriptor::by(QStringLiteral("rate"), true)};
        const QList<Currency*> read = reader->fetch<Currency>(request);
        QCOMPARE(read.size(), values.size());
        QList<Decimal> ordered;
        for (Currency* currency : read) {
            const Decimal original = values[currency->code().mid(1).toInt()];
            QVERIFY2(currency->rate().has_value(), qPrintable(original.toString()));
            QCOMPARE(*currency->rate(), original);
            QCOMPARE(currency->rate()->toString(), original.toString());
            ordered.append(*currency->rate());
        }
        QVERIFY(std::is_sorted(ordered.cbegin(), ordered.cend()));
    }

    // What a record holds is what the store gives back, also for text UTF-8 cannot carry as it is.
    void textReadsBackAsTheRecordHoldsIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("held");
        const QString replacement(QChar::ReplacementCharacter);
        QTest::newRow("plain") << "Euro"
                               << "Euro";
        QTest::newRow("a pair") << withUnits({u'A', 0xD83D, 0xDCB6}) << withUnits({u'A', 0xD83D, 0xDCB6});
        QTest::newRow("a lone high surrogate") << withUnits({u'A', 0xD83D, u'B'}) << "A" + replacement + "B";
        QTest::newRow("a lone low surrogate at the start") << withUnits({0xDCB6, u'B'}) << replacement + "B";
        QTest::newRow("a high surrogate at the end") << withUnits({u'A', 0xD83D}) << "A" + replacement;
        QTest::newRow("a pair the wrong way round")
            << withUnits({0xDCB6, 0xD83D}) << replacement + replacement;
    }
    void textReadsBackAsTheRecordHoldsIt() {
        QFETCH(QString, name);
        QFETCH(QString, held);
        test::FixtureStore fixture;
        Currency* currency = Currency::insertInContext(*fixture.context);
        currency->setCode(QStringLiteral("XTS"));
        currency->setName(name);
        currency->setValueForKey(QStringLiteral("code"), name);
        QCOMPARE(currency->name(), held);
        QCOMPARE(currency->code(), held);
        QVERIFY(fixture.context->save());

        std::unique_ptr<ObjectContext> reader = fixture.freshContext();
        const QList<Currency*> read = Currency::allInContext(*reader);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->name(), held);
        QCOMPARE(read.first()->code(), held);
        // A search with the text as given finds the record.
        QCOMPARE(reader->countForFetchRequest(FetchRequest::forEntity(
                     QStringLiteral("Currency"), Predicate::equal(QStringLiteral("name"), name))),
                 qint64(1));
        const QVariantMap archived{{name, QVariantList{name}}};
        QCOMPARE(ValueCodec::normalized(AttributeType::Archived, archived)->toMap(),
                 (QVariantMap{{held, QVariantList{held}}}));
    }
};

QTEST_GUILESS_MAIN(TestValueCodec)
#include "tst_ValueCodec.moc"
