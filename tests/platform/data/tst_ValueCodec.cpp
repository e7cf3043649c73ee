/*
 * Follows values into SQLite and back and checks that nothing changes on the way. The first two
 * tests bind to prepared statements on a scratch database and compare what SQL itself reports with
 * the form ValueCodec::toStored gives. The other two save Currency records through a fixture store
 * and read them with a fresh context, so the comparison is not made against the objects that were
 * written. The data functions supply rows for the test of the same name, and values with an
 * awkward form, such as lone surrogates and extreme exponents, have rows of their own.
 */
#include "support/FixtureStore.h"

#include "model/Currency.h"
#include "platform/data/SqlConnection.h"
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
    // bounded(34) gives 0 to 33, so there are 1 to 34 digits. Leading zeros can occur: "007" is a
    // coefficient of 7, and a run of zeros is a zero that carries an exponent.
    const int digits = 1 + int(random.bounded(34));
    for (int i = 0; i < digits; ++i)
        text += char('0' + random.bounded(10));
    text += 'e';
    // The upper limit of bounded is exclusive, so the extra 1 makes the top exponent reachable:
    // draws of 0 to 12287 become -6176 to 6111.
    text += std::to_string(-6176 + int(random.bounded(6111 + 6176 + 1)));
    return *Decimal::fromString(text);
}

// Builds text from single UTF-16 units. QString appends each one unchecked, so a surrogate can
// stand without its partner.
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
    // A value bound for a save is what its stored form says, whether it is bound at once (the forms
    // records hold) or through the stored form (any other).
    void aBoundValueIsItsStoredForm_data() {
        // The enum travels as an int, a type Qt's metatypes know already, and the test casts it
        // back.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        // The parameter turns every argument into a QVariant first. Qt Test checks a streamed
        // value against the column's type, so a bare QString would not fit the QVariant column.
        const auto row = [](const char* name, AttributeType type, const QVariant& value) {
            QTest::newRow(name) << int(type) << value;
        };
        row("text", AttributeType::Text, QStringLiteral("Caf\u00e9"));
        row("text with a lone surrogate", AttributeType::Text, withUnits({u'A', 0xD83D}));
        // Empty but not null, unlike the invalid QVariant of the row "none".
        row("empty text", AttributeType::Text, QString(""));
        row("decimal", AttributeType::Decimal, QVariant::fromValue(dec("-1234.50")));
        row("decimal given as text", AttributeType::Decimal, QStringLiteral("7.25"));
        row("day", AttributeType::Day,
            QVariant::fromValue(*Date::fromDayString(QStringLiteral("1969-12-31"))));
        // Three days and five seconds after the epoch is 1970-01-04 00:00:05 UTC, an instant that
        // is not the start of a day.
        row("day with a time", AttributeType::Day,
            QVariant::fromValue(Date::fromMSecsSinceEpoch(86400000LL * 3 + 5000)));
        row("instant", AttributeType::Instant,
            QVariant::fromValue(Date::fromMSecsSinceEpoch(1234567890123LL)));
        row("boolean", AttributeType::Boolean, QVariant(true));
        row("boolean given as a number", AttributeType::Boolean, QVariant(0));
        row("integer", AttributeType::Integer, QVariant(qint64(-42)));
        row("integer given as int", AttributeType::Integer, QVariant(7));
        row("none", AttributeType::Integer, QVariant());
        row("not a decimal", AttributeType::Decimal, QVariant(QStringList{QStringLiteral("x")}));
        row("archived", AttributeType::Archived, QVariantMap{{QStringLiteral("a"), 1}});
    }
    // Binds the value, lets SQLite report what it received, and computes the stored form
    // separately through toStored. The two must agree in storage class and, unless that is null,
    // in content.
    void aBoundValueIsItsStoredForm() {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QTemporaryDir folder;
        Error error;
        // Locals are destroyed in reverse order, so the statement goes first, then the connection,
        // and the folder with the database file last.
        const std::unique_ptr<SqlConnection> db =
            SqlConnection::open(folder.filePath(QStringLiteral("values.sqlite")), true, &error);
        QVERIFY(db);
        // One bind fills both uses of ?1. Column 0 returns the value and column 1 the storage
        // class SQLite gave it, which tells the integer 7 from the text "7". Parameters count from
        // 1, columns from 0.
        const std::unique_ptr<SqlStatement> select = db->prepare(QStringLiteral("SELECT ?1, typeof(?1)"));
        QVERIFY(select);
        ValueCodec::bindValue(*select, 1, AttributeType(type), value);
        QVERIFY(select->step());
        // Where the codec yields no stored form, a default-constructed Stored takes its place, and
        // the bound value has to match the kind that one has.
        const ValueCodec::Stored stored =
            ValueCodec::toStored(AttributeType(type), value).value_or(ValueCodec::Stored{});
        switch (stored.kind) {
        case ValueCodec::Stored::Kind::Null:
            QCOMPARE(select->textValue(1), QStringLiteral("null"));
            break;
        case ValueCodec::Stored::Kind::Integer:
            QCOMPARE(select->textValue(1), QStringLiteral("integer"));
            QCOMPARE(qint64(select->intValue(0)), stored.integer);
            break;
        case ValueCodec::Stored::Kind::Text:
            QCOMPARE(select->textValue(1), QStringLiteral("text"));
            QCOMPARE(select->textValue(0), stored.text);
            break;
        }
    }

    // A statement run again and again, as a save runs its insert for every record, reads each run's own
    // texts however long the ones before were, beyond ASCII and beyond the size its buffers keep.
    void aStatementRunAgainReadsEachRunsTexts() {
        QTemporaryDir folder;
        Error error;
        const std::unique_ptr<SqlConnection> db =
            SqlConnection::open(folder.filePath(QStringLiteral("values.sqlite")), true, &error);
        QVERIFY(db);
        const std::unique_ptr<SqlStatement> select = db->prepare(QStringLiteral("SELECT ?1, ?2, typeof(?1)"));
        QVERIFY(select);
        const QString large(100'000, u'x');
        // The order matters: a short text follows a longer one and an ordinary one follows the
        // 100,000 characters, so leftovers of an earlier run would show as a wrong tail. The last
        // run binds a null QString.
        const QList<std::pair<QString, QString>> runs{
            {QStringLiteral("a longer first text"), QStringLiteral("B")},
            {QStringLiteral("short"), QStringLiteral("Caf\u00e9 \u20ac")},
            {QString(""), QStringLiteral("plain again")},
            {large, QStringLiteral("\u00fc")},
            {QStringLiteral("after the large one"), large + QStringLiteral("\u00e9")},
            {QString(), QStringLiteral("x")}};
        for (const auto& [first, second] : runs) {
            select->bindText(1, first);
            select->bindText(2, second);
            QVERIFY(select->step());
            QCOMPARE(select->textValue(0), first.isNull() ? QString("") : first);
            QCOMPARE(select->textValue(1), second);
            QCOMPARE(select->textValue(2), QStringLiteral("text")); // an empty or null text is text
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // each run ends with this. It also leaves the statement ready for the bind after the
            // loop.
            select->reset();
        }
        select->bindUtf8(1, "-12.5");
        QVERIFY(select->step());
        QCOMPARE(select->textValue(0), QStringLiteral("-12.5"));
    }

    // Written into the store and read back by another context, every decimal is the same number with the
    // same text, and the store orders them as numbers. The seed is fixed.
    void everyDecimalSurvivesTheStore() {
        // The hand-picked values are the ends of the range: 34 nines at the highest exponent, a
        // single 1 at the lowest, both signs, and zero. Random ones fill the list up to 1500.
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
            // The code carries the index, for example C0007 for values[7]. The fetch returns
            // records by rate, so this is how each one finds its original again.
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
            // Equal numbers can be written differently, as 7.5 and 7.50 are, so the text is
            // compared as well as the value.
            QCOMPARE(currency->rate()->toString(), original.toString());
            ordered.append(*currency->rate());
        }
        // Equal neighbours count as sorted, so a number that occurs twice does no harm.
        QVERIFY(std::is_sorted(ordered.cbegin(), ordered.cend()));
    }

    // What a record holds is what the store gives back, also for text UTF-8 cannot carry as it is.
    void textReadsBackAsTheRecordHoldsIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("held");
        const QString replacement(QChar::ReplacementCharacter);
        QTest::newRow("plain") << "Euro"
                               << "Euro";
        // D83D followed by DCB6 is a valid pair for the single character U+1F4B6, so it has to
        // come back untouched.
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
        // Replaces the code set above, this time by key, so that the typed setter and the generic
        // one are both held to the same result.
        currency->setValueForKey(QStringLiteral("code"), name);
        // The replacement is visible before the save, so the record does not change its text once
        // it has been stored.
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
        // The replacement reaches into containers too: the map's key and the text in the nested
        // list both change.
        const QVariantMap archived{{name, QVariantList{name}}};
        QCOMPARE(ValueCodec::normalized(AttributeType::Archived, archived)->toMap(),
                 (QVariantMap{{held, QVariantList{held}}}));
    }
};

// Generates a main with a core application only, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestValueCodec)
#include "tst_ValueCodec.moc"
