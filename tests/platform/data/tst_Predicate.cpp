/*
 * Checks which stored records a predicate finds, whether it is built from keys and values, parsed
 * from a format string or carried by a fetch request. A test inserts a few categories, accounts or
 * transactions through a fixture's context, then compares counts, names or object pointers with
 * results worked out by hand. Each run of a test makes its own fixture, so no record passes from
 * one data row to the next. Some tests save before they ask and others leave their inserts
 * pending, so queries have to see both. The last test turns an object's identifier into text and
 * back.
 */
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/Transaction.h"
#include "platform/data/TextFolding.h"

using test::dec;

// Qt Test runs each private slot as a test. A slot whose name ends in `_data` runs first and fills
// a table, and the slot of the same name is then called once per row, so the column names must
// match those in QFETCH.
class tst_Predicate : public QObject {
    Q_OBJECT
private slots:
    void namesWithSpecialCharactersAreStoredFoundAndComparedLiterally_data();
    void namesWithSpecialCharactersAreStoredFoundAndComparedLiterally();
    void equalityIgnoringCaseAndDiacritics_data();
    void equalityIgnoringCaseAndDiacritics();
    void comparisonsOfEveryType();
    void formatStringsAreParsedNotSpliced_data();
    void formatStringsAreParsedNotSpliced();
    void pathsThroughAnOptionalLink_data();
    void pathsThroughAnOptionalLink();
    void sortingAndLimits();
    void longListsOfValues();
    void anyOfAToManyRelationship();
    void objectIdentifierTextIsParsedStrictly_data();
    void objectIdentifierTextIsParsedStrictly();
};

// Each name holds characters that mean something in SQL text or in a LIKE or GLOB pattern.
void tst_Predicate::namesWithSpecialCharactersAreStoredFoundAndComparedLiterally_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("single quote") << "O'Brien's";
    QTest::newRow("double quote") << "say \"hi\"";
    QTest::newRow("percent") << "100%";
    QTest::newRow("underscore") << "a_b";
    QTest::newRow("star and question mark") << "*?";
    QTest::newRow("sql") << "x'); DROP TABLE \"Category\"; --";
}

// The name must match as plain text through every kind of text predicate. Seven decoys and the
// target make eight categories, and only the target may be found each time.
void tst_Predicate::namesWithSpecialCharactersAreStoredFoundAndComparedLiterally() {
    QFETCH(QString, name);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    // Decoys that a wildcard reading of the name would match.
    for (const char* decoy : {"100x", "aXb", "ab", "O", "say", "xy", "x"})
        CategoryDL::insertInContext(context)->setName(decoy);
    auto* target = CategoryDL::insertInContext(context);
    target->setName(name);
    QVERIFY(context.save());
    // The queries go through another context, so the name has to survive the trip through the
    // store.
    std::unique_ptr<ObjectContext> fresh = fixture.freshContext();
    QCOMPARE(CategoryDL::countInContext(*fresh), 8);
    const QList<CategoryDL*> equal = CategoryDL::findByPredicate(Key("name") == name, *fresh);
    // A failed QCOMPARE leaves the test at once, so first() below is not reached with an empty
    // list.
    QCOMPARE(equal.size(), 1);
    QCOMPARE(equal.first()->name(), name);
    QCOMPARE(CategoryDL::countWithPredicate(Predicate::equalIgnoringCaseAndDiacritics("name", name), *fresh),
             1);
    QCOMPARE(CategoryDL::countWithPredicate(Predicate::contains("name", name), *fresh), 1);
    QCOMPARE(CategoryDL::countWithPredicate(Predicate::beginsWith("name", name, true), *fresh), 1);
    // The last two characters alone must be literal too: "0%" from "100%" would also fit "100x" if
    // % were a wildcard, and "_b" from "a_b" would fit "aXb".
    QCOMPARE(CategoryDL::countWithPredicate(Predicate::contains("name", name.right(2)), *fresh), 1);
}

void tst_Predicate::equalityIgnoringCaseAndDiacritics_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("equal");
    QTest::newRow("case") << "Groceries"
                          << "GROCERIES" << true;
    QTest::newRow("accent") << "Café"
                            << "cafe" << true;
    // The stored text is an e followed by a combining acute accent, the asked one a single
    // precomposed letter, so the two match only if both forms fold to the same text.
    QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\u0301") << "CAFÉ" << true;
    // Folding may change the length: six letters are stored and seven are asked, because ß
    // compares as ss.
    QTest::newRow("sharp s") << "Straße"
                             << "STRASSE" << true;
    QTest::newRow("whole text only") << "Food"
                                     << "Foo" << false;
    // Ö folds to o, which still differs from a: dropping the accent must not make all vowels
    // alike.
    QTest::newRow("other letter") << "Ölbaum"
                                  << "Albaum" << false;
}

void tst_Predicate::equalityIgnoringCaseAndDiacritics() {
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, equal);
    // The same pair is compared twice, here in memory and below by a query, so that the two ways
    // of folding can't drift apart.
    QCOMPARE(TextFolding::equalIgnoringCaseAndDiacritics(stored, asked), equal);
    test::FixtureStore fixture;
    // Nothing is saved here, so the count must include an insert that is still pending.
    CategoryDL::insertInContext(*fixture.context)->setName(stored);
    QCOMPARE(CategoryDL::countWithPredicate(Predicate::equalIgnoringCaseAndDiacritics("name", asked),
                                            *fixture.context),
             equal ? 1 : 0);
}

// A list longer than a statement takes values (a bank file's identifiers, the rows of a search) still
// finds exactly its members, for text, numbers and records.
void tst_Predicate::longListsOfValues() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    // Quotes, a backslash, control characters and letters beyond ASCII travel in the list as they are,
    // beside plain names.
    const auto payee = [](int i) {
        // Even numbers give plain names and odd ones the difficult characters, so one list mixes
        // both kinds.
        if (i % 2 == 0)
            return QStringLiteral("Payee %1").arg(i);
        return QStringLiteral("Payee %1 'quoted' \"%2\" \\ \t\n\u00e9 \U0001F600").arg(i).arg(i);
    };
    QList<Transaction*> made;
    for (int i = 0; i < 60; ++i) {
        auto* transaction = Transaction::insertInContext(context);
        transaction->setAccount(account);
        transaction->setDate(Date::dateWithYear_DL(2024, 2, 1));
        transaction->setTitle(payee(i));
        transaction->setCheckNumber(i);
        made.append(transaction);
    }
    QVERIFY(context.save());
    auto count = [&](const Predicate& predicate) {
        return Transaction::countWithPredicate(predicate, context);
    };
    QVariantList titles;
    QVariantList checks;
    QList<ObjectID> rows;
    // The lists hold 0, 3, 6 and so on up to 119997, more values than the 32766 parameters SQLite
    // takes by default. Of the rows 0 to 59, the twenty multiples of 3 are members.
    for (int i = 0; i < 40000; ++i) {
        titles.append(payee(i * 3));
        checks.append(qint64(i * 3));
        // The remainder keeps the index within the sixty rows, so the same twenty identifiers come
        // up 2000 times each. A repeated value must not count its row again.
        rows.append(made[(i * 3) % 60]->objectID());
    }
    QCOMPARE(count(Predicate::in("title", titles)), 20);
    QCOMPARE(count(Predicate::in("checkNumber", checks)), 20);
    QCOMPARE(count(Predicate::selfIn(rows)), 20);
    // Every row has a check number, so the negation finds exactly the rest: 60 - 20 = 40.
    QCOMPARE(count(!Predicate::in("checkNumber", checks)), 40);
}

void tst_Predicate::comparisonsOfEveryType() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    auto* other = Account::insertInContext(context);
    // The values sit on or near the bounds asked for below: two spellings of ten, an amount just
    // under -100, and one row with no check number.
    const struct {
        const char* amount;
        int day;
        std::optional<qint64> check;
        bool flagged;
    } rows[] = {{"9.5", 1, 5, true},
                {"10", 2, std::nullopt, false},
                {"-100.25", 3, 12, true},
                {"10.00", 4, 7, false}};
    for (const auto& row : rows) {
        auto* transaction = Transaction::insertInContext(context);
        // Only the row of day 4 belongs to the other account, which gives the split of 1 and 3 in
        // the account comparisons.
        transaction->setAccount(row.day == 4 ? other : account);
        transaction->setAmount(dec(row.amount));
        transaction->setDate(Date::dateWithYear_DL(2024, 2, row.day));
        transaction->setCheckNumber(row.check);
        transaction->setIsFlagged(row.flagged);
    }
    QVERIFY(context.save());
    auto count = [&](const Predicate& predicate) {
        return Transaction::countWithPredicate(predicate, context);
    };
    // Decimals compare as numbers, not as text ("9.5" > "10" as text).
    QCOMPARE(count(Key("amount") > Decimal(9)), 3);
    // Equality goes by value and not by the digits written, so "10" and "10.00" both count.
    QCOMPARE(count(Key("amount") == dec("10")), 2);
    QCOMPARE(count(Key("amount") < Decimal(0)), 1);
    // Only 9.5 is within: it equals the upper bound, which is included, while -100.25 falls just
    // below the lower one.
    QCOMPARE(count(Predicate::between("amount", predicateValue(Decimal(-100)), predicateValue(dec("9.5")))),
             1);
    // Days, both bounds included.
    QCOMPARE(count(Key("date").between(Date::dateWithYear_DL(2024, 2, 2), Date::dateWithYear_DL(2024, 2, 3))),
             2);
    QCOMPARE(count(Key("date") >= Date::dateWithYear_DL(2024, 2, 3)), 2);
    // Optional integers: nil is not equal to a number.
    QCOMPARE(count(Key("checkNumber") != 5), 3);
    // The row without a number is found by asking for null, and it is also one of the three
    // counted above, where a bare SQL `<>` would have dropped it.
    QCOMPARE(count(Key("checkNumber").isNull()), 1);
    QCOMPARE(count(Predicate::in("checkNumber", {qint64(5), qint64(7)})), 2);
    QCOMPARE(count(Key("isFlagged") == true), 2);
    QCOMPARE(count(Key("account") == other), 1);
    QCOMPARE(count(Key("account") != other), 3);
    // Two rows are not flagged, days 2 and 4, but day 4 is in the other account, so one is left.
    QCOMPARE(count(!(Key("isFlagged") == true) && Key("account") == account), 1);
    QCOMPARE(count((Key("checkNumber") == 12) || Key("checkNumber") == 7), 2);
    QCOMPARE(count(Predicate::selfIn({Transaction::allInContext(context).first()->objectID()})), 1);
    QCOMPARE(count(Predicate::truePredicate()), 4);
    QCOMPARE(count(Predicate::falsePredicate()), 0);
}

void tst_Predicate::formatStringsAreParsedNotSpliced_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("count");
    QTest::newRow("boolean") << "isDefault = YES" << 1;
    QTest::newRow("quoted text") << "name == 'Food'" << 1;
    QTest::newRow("double quoted with quote") << "name == \"It's\"" << 1;
    QTest::newRow("not equal nil") << "emoji != nil" << 1;
    // NOT applies to the whole comparison after it, so its term means the name is Food. The
    // bracketed term finds Rent and It's, the last one adds Food: three.
    QTest::newRow("and or not") << "(isDefault == NO AND name != 'Food') OR NOT name != 'Food'" << 3;
    QTest::newRow("in set") << "name IN {'Food', 'Rent'}" << 2;
    // The backslash escapes the quote, so all that follows is part of the text and no category has
    // that name. If the quote ended the text, `OR 1=1` would match all three.
    QTest::newRow("injection stays a value") << "name == 'x\\' OR 1=1 --'" << 0;
}

void tst_Predicate::formatStringsAreParsedNotSpliced() {
    QFETCH(QString, format);
    QFETCH(int, count);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* food = CategoryDL::insertInContext(context);
    food->setName("Food");
    food->setIsDefault(true);
    food->setEmoji("🍎");
    CategoryDL::insertInContext(context)->setName("Rent");
    CategoryDL::insertInContext(context)->setName("It's");
    QCOMPARE(CategoryDL::countWithPredicate(format, context), count);
    // Text that isn't one complete predicate gives no value at all: a missing operand, an unclosed
    // quote, or a statement added after a semicolon.
    QVERIFY(!Predicate::fromFormat("name == ").has_value());
    QVERIFY(!Predicate::fromFormat("name == 'open").has_value());
    QVERIFY(!Predicate::fromFormat("1 = 1; DROP TABLE x").has_value());
}

void tst_Predicate::pathsThroughAnOptionalLink_data() {
    // Food is in group Living, Fun in group Play, Rent in no group. A term that needs the group to exist
    // may let the store join it as required; terms that also hold without it must keep Rent.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("equal") << "group.name == 'Living'" << QStringList{"Food"};
    // Rent has no group, so its group name is nil, and nil differs from 'Living'. A required join
    // would lose that row.
    QTest::newRow("not equal") << "group.name != 'Living'" << QStringList{"Fun", "Rent"};
    QTest::newRow("equal nil") << "group.name == nil" << QStringList{"Rent"};
    // Play sorts after M and Living before it. A nil name has no place in the order, so Rent fails
    // this and would fail the opposite comparison too.
    QTest::newRow("order") << "group.name > 'M'" << QStringList{"Fun"};
    QTest::newRow("in") << "group.name IN {'Living', 'Play'}" << QStringList{"Food", "Fun"};
    QTest::newRow("or") << "group.name == 'Living' OR name == 'Rent'" << QStringList{"Food", "Rent"};
    // The inner comparison must be plainly false for Rent, not unknown as in SQL, or its negation
    // would not find it.
    QTest::newRow("not") << "NOT group.name == 'Living'" << QStringList{"Fun", "Rent"};
    QTest::newRow("and with not equal") << "name != 'Food' AND group.name != 'Play'" << QStringList{"Rent"};
    // The first term alone keeps Food and Rent, but the second needs a group name, so Rent drops
    // out of the whole.
    QTest::newRow("and with required") << "group.name != 'Play' AND group.name < 'M'" << QStringList{"Food"};
}

void tst_Predicate::pathsThroughAnOptionalLink() {
    QFETCH(QString, format);
    QFETCH(QStringList, names);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    for (const auto& [name, groupName] :
         {std::pair{"Food", "Living"}, std::pair{"Fun", "Play"}, std::pair{"Rent", ""}}) {
        auto* category = CategoryDL::insertInContext(context);
        category->setName(name);
        // An empty group name in the list stands for a category with no group.
        if (*groupName != 0) {
            auto* group = CategoryGroup::insertInContext(context);
            group->setName(groupName);
            category->setGroup(group);
        }
    }
    const std::optional<Predicate> predicate = Predicate::fromFormat(format);
    QVERIFY(predicate.has_value());
    QStringList found;
    for (CategoryDL* category : CategoryDL::findByPredicate(*predicate, context))
        found.append(category->name());
    // The query asks for no order, so the names are sorted to match the alphabetical lists of the
    // table.
    found.sort();
    QCOMPARE(found, names);
    // Counting and fetching must agree on the same predicate.
    QCOMPARE(CategoryDL::countWithPredicate(*predicate, context), names.size());
}

void tst_Predicate::sortingAndLimits() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    for (const char* name : {"beta", "Alpha", "alpha2", "Gamma"})
        Account::insertInContext(context)->setName(name);
    FetchRequest request = FetchRequest::forEntity("Account");
    // The plain descriptor tells case apart, so capitals come before small letters and Gamma
    // precedes alpha2.
    request.sortDescriptors = {SortDescriptor::by("name")};
    QStringList names;
    for (Account* account : context.fetch<Account>(request))
        names.append(account->name());
    QCOMPARE(names, (QStringList{"Alpha", "Gamma", "alpha2", "beta"}));
    // Descending and ignoring case, the full order is Gamma, beta, alpha2, Alpha. The limit must
    // cut after sorting; with case told apart, the first two would be beta and alpha2.
    request.sortDescriptors = {SortDescriptor{"name", false, true}};
    request.fetchLimit = 2;
    names.clear();
    for (Account* account : context.fetch<Account>(request))
        names.append(account->name());
    QCOMPARE(names, (QStringList{"Gamma", "beta"}));
    // The count respects the limit: 2, though four accounts exist.
    QCOMPARE(context.countForFetchRequest(request), 2);
}

// One matching transaction is enough for an account to be found. The rich one has 500 and -1, so
// it meets both conditions below, each through a different transaction.
void tst_Predicate::anyOfAToManyRelationship() {
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* rich = Account::insertInContext(context);
    auto* poor = Account::insertInContext(context);
    for (auto [account, amount] : {std::pair{rich, "500"}, std::pair{rich, "-1"}, std::pair{poor, "-5"}}) {
        auto* transaction = Transaction::insertInContext(context);
        transaction->setAccount(account);
        transaction->setAmount(dec(amount));
    }
    QCOMPARE(Account::findByPredicate(Predicate::any("transactions", Key("amount") > Decimal(100)), context),
             QList<Account*>{rich});
    QCOMPARE(Account::countWithPredicate(Predicate::any("transactions", Key("amount") < Decimal(0)), context),
             2);
}

// The real identifier is known only once the test has a store, so the texts here are templates: an
// empty one stands for the account's own text, "lower" for that text in lower case, and %1 for the
// store's identifier.
void tst_Predicate::objectIdentifierTextIsParsedStrictly_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("own") << "" << true;
    QTest::newRow("empty") << "x" << false;
    QTest::newRow("foreign store") << "x-dl://00000000-0000-4000-8000-000000000000/Account/p1" << false;
    QTest::newRow("unknown entity") << "x-dl://%1/Nothing/p1" << false;
    QTest::newRow("missing row") << "x-dl://%1/Account/p999" << false;
    // Read as a number, 01 would be row 1. It is refused so that a row has just one spelling.
    QTest::newRow("leading zero") << "x-dl://%1/Account/p01" << false;
    QTest::newRow("negative") << "x-dl://%1/Account/p-1" << false;
    // Twenty nines exceed even an unsigned 64-bit integer, so the number must be refused and not
    // wrapped round to some other row.
    QTest::newRow("overflow") << "x-dl://%1/Account/p99999999999999999999" << false;
    QTest::newRow("trailing") << "x-dl://%1/Account/p1/" << false;
    QTest::newRow("lower case store") << "lower" << false;
    QTest::newRow("other scheme") << "x-coredata://%1/Account/p1" << false;
}

void tst_Predicate::objectIdentifierTextIsParsedStrictly() {
    QFETCH(QString, text);
    QFETCH(bool, found);
    test::FixtureStore fixture;
    ObjectContext& context = *fixture.context;
    auto* account = Account::insertInContext(context);
    QVERIFY(context.save());
    const QString uri = account->objectID().uriRepresentation();
    QVERIFY(uri.startsWith("x-dl://" + fixture.store->identifier() + "/Account/p"));
    if (text.isEmpty())
        text = uri;
    else if (text == "lower")
        text = uri.toLower();
    else
        text = text.arg(fixture.store->identifier());
    const std::optional<ObjectID> id = ObjectID::fromURIRepresentation(text);
    // The pointers are compared: within one context, looking up the identifier must return the
    // very object that was inserted.
    QCOMPARE(id.has_value() && context.existingObject(*id) == account, found);
    // A bad text may fail at either stage, in parsing or in the lookup of the row. This also rules
    // out that it led to some other object, which the comparison above would let through.
    if (!found)
        QVERIFY(!id || context.existingObject(*id) == nullptr);
}

// Makes a main function without a GUI application. The include after it brings in the meta-object
// code that a Q_OBJECT class declared in a source file needs.
QTEST_GUILESS_MAIN(tst_Predicate)
#include "tst_Predicate.moc"
