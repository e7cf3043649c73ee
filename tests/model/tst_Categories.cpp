/*
 * Tests how categories are named, counted, averaged, reassigned and repaired, and how payee rename
 * rules are looked up, against a fresh FixtureStore in each test. A test fills the fixture's
 * context with accounts, categories and transactions, calls the model, and compares the result
 * with a figure worked out by hand. Names go through two steps that the tests keep apart: setting
 * a name stores it unchecked, and saving the context refuses a blank or taken one. Names match
 * without regard to letter case or accents, whereas the payees of rename rules match exactly.
 */
#include "model/Account.h"
#include "model/Budget.h"
#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "model/CategoryLimit.h"
#include "model/PayeeRenameRule.h"
#include "model/Transaction.h"
#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include <QTest>

using test::dec;

// Qt Test finds the private slots through the meta-object and runs them in the order declared, so
// a new test must be declared here to run. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once per row, each time with its own store.
class tst_Categories : public QObject {
    Q_OBJECT
private slots:
    void defaultCategoriesAreTheEightInOrder();
    void newCategoriesTakeTheFirstFreeDefaultNameAndALimitPerBudget_data();
    void newCategoriesTakeTheFirstFreeDefaultNameAndALimitPerBudget();
    void namesAreCheckedForBlanksAndTakenNames_data();
    void namesAreCheckedForBlanksAndTakenNames();
    void aNameWithALoneSurrogateIsOneName_data();
    void aNameWithALoneSurrogateIsOneName();
    void amountsOverDaysConvertEachLine();
    void uncategorisedAmountCountsLinesAndUnsplitTransactions();
    void averagePerDayUsesAtMostTheLastYear_data();
    void averagePerDayUsesAtMostTheLastYear();
    void reassigningMovesLinesAndTransactionsAndSimplifies();
    void usesCountLinesAndUnsplitTransactions();
    void sameNameRepairKeepsTheMostUsedAndNeverReusesAName();
    void duplicateCloudIDsAnswerTheFirstStoredCategory();
    void renameRulesMatchExactlyAndStayOnePerPayee();
};

void tst_Categories::defaultCategoriesAreTheEightInOrder() {
    test::FixtureStore f(test::kLedgerCurrencies);
    CategoryDL::loadDefaultCategories(*f.context);
    f.save();
    FetchRequest request = FetchRequest::forEntity("Category");
    QList<CategoryDL*> all = f.context->fetch<CategoryDL>(request);
    // The request sets no order, so the rows are sorted by rowID before they are compared with a
    // fixed list. Because the fetch takes in every category, the comparison also proves that there
    // are exactly eight.
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->rowID() < b->rowID(); });
    QStringList shown;
    for (CategoryDL* category : all) {
        QVERIFY(category->isDefault());
        shown.append(category->nameWithEmoji());
    }
    // The strings are compared code unit by code unit, so the variation selector U+FE0F after some
    // emoji has to match too. Transfer has no emoji, and its name must come back without a
    // trailing space.
    QCOMPARE(shown, (QStringList{
                        QString::fromUtf8("Food \U0001F355"), QString::fromUtf8("Shopping \U0001F6CD\uFE0F"),
                        QString::fromUtf8("Gas \u26FD\uFE0F"), QString::fromUtf8("Home \U0001FAB4"),
                        QString::fromUtf8("Travel \u2708\uFE0F"), QString::fromUtf8("Income \U0001F4B5"),
                        QString::fromUtf8("Other \U0001F5C2\uFE0F"), "Transfer"}));
}

void tst_Categories::newCategoriesTakeTheFirstFreeDefaultNameAndALimitPerBudget_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "New Category";
    QTest::newRow("base") << QStringList{"New Category"} << "New Category 2";
    QTest::newRow("lower case") << QStringList{"new category"} << "New Category 2";
    // The first name blocks the plain default despite its accents, and the second blocks number 2
    // despite its capitals, so 3 is the first one free. Numbering starts at 2 because the plain
    // name counts as the first.
    QTest::newRow("accents and 2") << QStringList{"Néw Catégory", "NEW CATEGORY 2"} << "New Category 3";
}

void tst_Categories::newCategoriesTakeTheFirstFreeDefaultNameAndALimitPerBudget() {
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    test::FixtureStore f(test::kLedgerCurrencies);
    // Both budgets exist before the category is inserted, and the new category is expected to hold
    // one limit of zero for each of them.
    Budget* first = Budget::insertInContext(*f.context);
    Budget* second = Budget::insertInContext(*f.context);
    for (const QString& name : taken)
        f.category("x")->setName(name);
    // The names set above have not been saved, so the search for a free name has to see pending
    // changes as well as stored rows.
    CategoryDL* fresh = CategoryDL::insertInContext(*f.context);
    QCOMPARE(fresh->name(), expected);
    QVERIFY(!fresh->isDefault());
    QCOMPARE(fresh->categoryLimits().size(), 2);
    QList<Budget*> budgets;
    for (CategoryLimit* limit : fresh->categoryLimits()) {
        QCOMPARE(limit->amount(), dec("0"));
        budgets.append(limit->budget());
    }
    // Together with the size of 2 checked above, this rules out two limits for the same budget.
    QVERIFY(budgets.contains(first) && budgets.contains(second));
}

void tst_Categories::namesAreCheckedForBlanksAndTakenNames_data() {
    QTest::addColumn<QString>("name");
    // Code 0 is a real error, the blank name, and 102 is a taken name. That is why success is
    // marked by a negative number and the test asks for code < 0 rather than for zero.
    QTest::addColumn<int>("code"); // -1: passes
    QTest::addColumn<QString>("message");
    QTest::newRow("two blanks") << "  " << 0 << "A category's name cannot be blank.";
    QTest::newRow("line break") << "\n" << 0 << "A category's name cannot be blank.";
    QTest::newRow("lower case") << "food" << 102
                                << "The name food has already been taken. Please choose a different name";
    QTest::newRow("accents") << QString::fromUtf8("FÖÖD") << 102
                             << QString::fromUtf8(
                                    "The name FÖÖD has already been taken. Please choose a different name");
    // Food is in the store, so this name would clash if the asterisk were read as a pattern
    // matching nothing more; the next row does the same for the percent sign of SQL LIKE.
    QTest::newRow("asterisk is no wildcard") << "Food*" << -1 << QString();
    QTest::newRow("percent is no wildcard") << "F%" << -1 << QString();
    // The category being renamed is itself called Rent, so the search for taken names must leave
    // out the record that asks.
    QTest::newRow("own name") << "Rent" << -1 << QString();
    QTest::newRow("own name in other letter case") << "RENT" << -1 << QString();
}

void tst_Categories::namesAreCheckedForBlanksAndTakenNames() {
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, message);
    test::FixtureStore f(test::kLedgerCurrencies);
    f.category("Food");
    CategoryDL* renamed = f.category("Rent");
    // Saving here empties the list of pending changes, so that hasChanges further down can only
    // report something the check itself did.
    f.save();
    // An editor's check before it assigns gives the same answer, and leaves the record as it was.
    std::optional<Error> beforehand;
    QCOMPARE(renamed->validateNameBeforeAssigning(name, &beforehand), code < 0);
    QCOMPARE(beforehand.has_value(), code >= 0);
    if (beforehand) {
        QCOMPARE(beforehand->code, code);
        QCOMPARE(beforehand->localizedDescription, message);
    }
    QCOMPARE(renamed->name(), QStringLiteral("Rent"));
    QVERIFY(!f.context->hasChanges());
    // The setter accepts even a blank or taken name; the refusal comes from the save, with the
    // same code and message as the check made beforehand.
    renamed->setName(name);
    Error error;
    QCOMPARE(f.context->save(&error), code < 0);
    if (code >= 0) {
        QCOMPARE(error.domain, DLDucatelErrorDomain);
        QCOMPARE(error.code, code);
        QCOMPARE(error.localizedDescription, message);
        std::optional<Error> none;
        QVERIFY(!renamed->validateName(name, nullptr)); // no place for the error: only the answer
    }
}

// UTF-8 cannot carry a surrogate without its partner, so the store keeps U+FFFD in its place and the
// record holds that from the moment the name is set. The name given with the surrogate, or in the form
// kept, is then one name: it finds the category, no other may take it, and saving changes nothing.
void tst_Categories::aNameWithALoneSurrogateIsOneName_data() {
    QTest::addColumn<QString>("given");
    // Builds the string from single UTF-16 units, so that half a surrogate pair gets in as it
    // stands. A UTF-8 literal could not carry it.
    const auto units = [](std::initializer_list<char16_t> list) {
        QString text;
        for (char16_t unit : list)
            text.append(QChar(unit));
        return text;
    };
    QTest::newRow("a lone high surrogate") << units({u'R', 0xD83D, u'x'});
    QTest::newRow("a lone low surrogate") << units({u'R', 0xDE00, u'x'});
    QTest::newRow("the form kept") << units({u'R', 0xFFFD, u'x'});
    QTest::newRow("another letter case") << units({u'r', 0xD83D, u'X'});
}

void tst_Categories::aNameWithALoneSurrogateIsOneName() {
    QFETCH(QString, given);
    const QString kept = QString(u'R') + QChar(QChar::ReplacementCharacter) + u'x';
    test::FixtureStore f(test::kLedgerCurrencies);
    CategoryDL* holder = f.category(QString(u'R') + QChar(0xD83D) + u'x');
    QCOMPARE(holder->name(), kept);
    QCOMPARE(CategoryDL::findByName(given, *f.context), holder); // before the save
    QVERIFY(f.save());
    QCOMPARE(CategoryDL::findByName(given, *f.context), holder);
    // Reading through a second context shows what reached the store, not the object the first
    // context already holds.
    std::unique_ptr<ObjectContext> later = f.freshContext();
    CategoryDL* read = CategoryDL::findByName(given, *later);
    QVERIFY(read);
    QCOMPARE(read->name(), kept);

    std::optional<Error> refusal;
    // The holder may be given its own name again in any of these forms, while another category is
    // refused the same text.
    QVERIFY(holder->validateNameBeforeAssigning(given, &refusal));
    QVERIFY(!refusal);
    CategoryDL* other = f.category("Other name");
    QVERIFY(!other->validateNameBeforeAssigning(given, &refusal));
    QCOMPARE(refusal->code, 102);
    // Taken all the same, the save refuses it: no record is renamed behind the person's back.
    other->setName(given);
    Error error;
    QVERIFY(!f.context->save(&error));
    QCOMPARE(error.code, 102);
    // Drops the refused rename. The holder was saved earlier, so it outlives the rollback with its
    // name unchanged.
    f.context->rollback();
    QCOMPARE(holder->name(), kept);
}

void tst_Categories::amountsOverDaysConvertEachLine() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    Account* francs = f.account("Francs", "CHF");
    CategoryDL* food = f.category("Food");
    CategoryDL* other = f.category("Other");
    const Date from = test::day("2026-03-01");
    const Date to = test::day("2026-03-31");
    // With no matching line the answer is empty, not zero, so a caller can tell "nothing booked"
    // from amounts that cancel out.
    QCOMPARE(food->amountFromDate(from, to), std::nullopt);
    f.splitTransaction(home, test::day("2026-03-10"), {{food, "-10.00"}, {other, "-3.00"}});
    // Falls on the last day of the range, which still counts: -10.00 from the split line and -5.00
    // from here give -15.00. The split's other line belongs to another category and stays out.
    f.transaction(home, test::day("2026-03-31"), "-5.00", food);
    f.transaction(home, test::day("2026-04-01"), "-99.00", food); // outside
    f.save();
    QCOMPARE(food->amountFromDate(from, to), dec("-15.00"));
    // Each 1.00 CHF line is 0.333 USD, rounded to 0.33 on its own.
    for (int i = 0; i < 3; ++i)
        f.transaction(francs, test::day("2026-03-15"), "1.00", other);
    f.save();
    // The split line of -3.00 plus three times 0.33 gives -2.01. Adding the francs first and
    // rounding once would give 0.999, then 1.00, and so -2.00.
    QCOMPARE(other->amountFromDate(from, to), dec("-2.01"));
}

void tst_Categories::uncategorisedAmountCountsLinesAndUnsplitTransactions() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* food = f.category("Food");
    const Date from = test::day("2026-03-01");
    const Date to = test::day("2026-03-31");
    f.transaction(home, test::day("2026-03-02"), "-1.00", food);
    // The only transaction so far has a category, so there is no uncategorised amount at all,
    // again shown as empty and not as zero.
    QCOMPARE(CategoryDL::uncategorizedAmountFromDate(from, to, *f.context), std::nullopt);
    f.splitTransaction(home, test::day("2026-03-10"), {{food, "-60.00"}, {nullptr, "-40.00"}});
    f.transaction(home, test::day("2026-03-11"), "-2.50");
    f.save();
    // The split's line without a category gives -40.00 and the unsplit transaction -2.50. The
    // -60.00 line is left out although it sits in the same transaction.
    QCOMPARE(CategoryDL::uncategorizedAmountFromDate(from, to, *f.context), dec("-42.50"));
}

void tst_Categories::averagePerDayUsesAtMostTheLastYear_data() {
    QTest::addColumn<QString>("earliest");
    QTest::addColumn<QString>("end");
    QTest::addColumn<Decimal>("average");
    // Both end days count, so 1 to 11 March is 11 days, and -110 over 11 days is -10.
    QTest::newRow("ten days back") << "2026-03-01"
                                   << "2026-03-11" << dec("-10");
    // The window is cut to 366 days, 2025-03-11 to 2026-03-11 with both ends included: -100 and
    // -266 make -366, or -1 a day.
    QTest::newRow("two years back") << "2024-03-11"
                                    << "2026-03-11" << dec("-1");
    // The end lies before the first transaction, so there are no days to divide by and the average
    // is zero.
    QTest::newRow("end before everything") << "2026-03-01"
                                           << "2026-02-01" << dec("0");
}

void tst_Categories::averagePerDayUsesAtMostTheLastYear() {
    QFETCH(QString, earliest);
    QFETCH(QString, end);
    QFETCH(Decimal, average);
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* food = f.category("Food");
    CategoryDL* other = f.category("Other");
    // Booked under another category on purpose: the window opens at the earliest transaction of
    // any category. Counted from food's own first day, 5 March, the first row would divide -110 by
    // 7 days instead of 11.
    f.transaction(home, test::day(earliest.toLatin1().constData()), "-1000",
                  other); // sets where the window starts
    if (earliest.startsWith("2024")) {
        f.transaction(home, test::day("2025-03-11"), "-100", food); // on the first day of the 366
        f.transaction(home, test::day("2026-03-11"), "-266", food);
        f.transaction(home, test::day("2025-03-10"), "-5000", food); // a day too early
    } else {
        f.transaction(home, test::day("2026-03-05"), "-110", food);
    }
    f.save();
    QCOMPARE(food->averageAmountPerDay(Date::fromDayString(end)), average);
    // A category without transactions averages zero here, unlike amountFromDate, which answers
    // with no value.
    QCOMPARE(f.category("Unused")->averageAmountPerDay(Date::fromDayString(end)), dec("0"));
}

void tst_Categories::reassigningMovesLinesAndTransactionsAndSimplifies() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* old = f.category("Old");
    CategoryDL* target = f.category("Target");
    CategoryDL* third = f.category("Third");
    // After the move both lines belong to target, so they can merge into one. The next transaction
    // keeps two different categories and has to stay split.
    Transaction* folds = f.splitTransaction(home, test::day("2026-01-01"), {{old, "-1"}, {target, "-2"}});
    Transaction* staysSplit = f.splitTransaction(home, test::day("2026-01-02"), {{old, "-1"}, {third, "-2"}});
    Transaction* whole = f.transaction(home, test::day("2026-01-03"), "-4", old);
    f.save();
    old->reassignTo(target);
    f.save();
    // A split whose lines now share one category becomes a plain transaction, which carries the
    // category itself and the sum of the lines, -1 and -2.
    QVERIFY(folds->splitSet() == nullptr);
    QCOMPARE(folds->category(), target);
    QCOMPARE(folds->amount(), dec("-3"));
    QVERIFY(staysSplit->splitSet() != nullptr);
    QCOMPARE(whole->category(), target);
    QCOMPARE(old->numberOfUses(), 0);
    // The folded transaction counts once, the moved line of the remaining split once, and the
    // unsplit transaction once.
    QCOMPARE(target->numberOfUses(), 3);
    // Reassigning only empties the old category; deleting it is a separate step.
    QVERIFY(!old->isDeleted());
}

void tst_Categories::usesCountLinesAndUnsplitTransactions() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryGroup* group = f.group("Daily");
    CategoryDL* a = f.category("A", group);
    CategoryDL* b = f.category("B", group);
    f.splitTransaction(home, test::day("2026-01-01"), {{a, "-1"}, {b, "-2"}});
    f.transaction(home, test::day("2026-01-02"), "-1", a);
    f.transaction(home, test::day("2026-01-02"), "-1", b);
    f.transaction(home, test::day("2026-01-02"), "-1", b);
    // A split line and an unsplit transaction each count as one use: A has one of each, B has one
    // line and two transactions, and the group adds up its children, 2 + 3.
    QCOMPARE(a->numberOfUses(), 2);
    QCOMPARE(b->numberOfUses(), 3);
    QCOMPARE(group->numberOfUses(), 5);
    QCOMPARE(f.group("Empty")->numberOfUses(), 0);
    QVERIFY(!group->isLeaf());
    QCOMPARE(group->children().size(), 2);
    QCOMPARE(group->emoji(), QString(""));
    QVERIFY(a->isLeaf());
    QVERIFY(a->children().isEmpty());
}

void tst_Categories::sameNameRepairKeepsTheMostUsedAndNeverReusesAName() {
    test::FixtureStore f(test::kLedgerCurrencies);
    Account* home = f.account("Home");
    CategoryDL* most = f.category("Food");
    for (int i = 0; i < 7; ++i)
        f.transaction(home, test::day("2026-01-01"), "-1", most);
    f.save();
    // As a merge leaves them: written without the name check.
    CategoryDL* unused = f.category("x");
    CategoryDL* some = f.category("y");
    CategoryDL* existing = f.category("FOOD 2"); // a name an earlier repair gave out
    f.transaction(home, test::day("2026-01-01"), "-1", existing);
    Budget* budget = Budget::insertInContext(*f.context);
    CategoryLimit* limit = CategoryLimit::insertInContext(*f.context);
    limit->setBudget(budget);
    limit->setCategory(unused);
    // Now three categories share one name when case and accents are ignored, with 7, 3 and 0 uses.
    // The names are set after the last save, since a save would refuse them.
    unused->setName("food");
    some->setName(QString::fromUtf8("FÖOD"));
    for (int i = 0; i < 3; ++i)
        f.transaction(home, test::day("2026-01-01"), "-1", some);

    // Expected messages must be registered before the call that logs them, and Qt Test fails the
    // test if one of them never arrives.
    QTest::ignoreMessage(QtInfoMsg, "Detected duplicate category: food");
    QTest::ignoreMessage(QtInfoMsg, "Renamed category");
    QTest::ignoreMessage(QtInfoMsg, "Delete category");
    QTest::ignoreMessage(QtInfoMsg, "Has category limit");
    // The repair is started on the unused category, yet it treats the whole set of equal names:
    // the one with 7 uses keeps its name, whichever record was asked.
    unused->repairSameName();
    QCOMPARE(most->name(), QString("Food"));
    // Number 2 is skipped because "FOOD 2" equals "FÖOD 2" once case and accents are ignored. The
    // category keeps its own spelling and is renamed, not deleted, as it has transactions.
    QCOMPARE(some->name(), QString::fromUtf8("FÖOD 3"));
    // Having a limit does not save it: with no lines or transactions it counts as unused.
    QVERIFY(unused->isDeleted());
    f.save();
    most->repairSameName(); // nothing left to do
    // Left are "Food", "FÖOD 3" and "FOOD 2".
    QCOMPARE(CategoryDL::countInContext(*f.context), 3);
}

void tst_Categories::duplicateCloudIDsAnswerTheFirstStoredCategory() {
    test::FixtureStore f(test::kLedgerCurrencies);
    CategoryDL* first = f.category("A");
    CategoryDL* second = f.category("B");
    second->setValueForKey("cloudID", first->cloudID());
    QVERIFY(CategoryDL::withCloudID("nothing") == nullptr);
    // Only asks that something is found for the shared ID; which of the two it must be is checked
    // below.
    QCOMPARE(CategoryDL::withCloudID(second->cloudID() + "", *f.context) != nullptr, true);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("More than one categories with same cloudID detected"));
    // Called without a context, the lookup still returns the fixture's own object, so the default
    // context is the fixture's while it lives.
    QCOMPARE(CategoryDL::withCloudID(first->cloudID()), first);
    QCOMPARE(CategoryDL::findByName(QString::fromUtf8("ä"), *f.context), first);
}

void tst_Categories::renameRulesMatchExactlyAndStayOnePerPayee() {
    test::FixtureStore f(test::kLedgerCurrencies);
    PayeeRenameRule* rule = PayeeRenameRule::addRenameRule("ACME*123", "Acme", *f.context);
    // Adding a rule for a payee that already has one updates that rule and returns it, so the
    // pointer stays the same and only the new name changes.
    QCOMPARE(PayeeRenameRule::addRenameRule("ACME*123", "Acme Corp", *f.context), rule);
    QCOMPARE(rule->to(), QString("Acme Corp"));
    QVERIFY(PayeeRenameRule::lookup("acme*123", *f.context) == nullptr);
    // The asterisk is an ordinary character here: read as a wildcard, this text would match the
    // stored "ACME*123".
    QVERIFY(PayeeRenameRule::lookup("ACME*", *f.context) == nullptr);
    // Inserting directly goes round addRenameRule and so leaves two rules for one payee. After the
    // lookup and the second save just one remains; the test does not fix which.
    PayeeRenameRule* extra = PayeeRenameRule::insertInContext(*f.context);
    extra->setFrom("ACME*123");
    f.save();
    QVERIFY(PayeeRenameRule::lookup("ACME*123", *f.context) != nullptr);
    f.save();
    QCOMPARE(PayeeRenameRule::countInContext(*f.context), 1);
}

// Supplies a main function with a QCoreApplication, so the tests need no display. The moc include
// after it is required because a class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_Categories)
#include "tst_Categories.moc"
