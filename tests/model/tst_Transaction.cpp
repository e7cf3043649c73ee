/*
 * Checks how a transaction keeps its amount, category, split parts and bank fields consistent, and
 * how it is validated, ordered, matched, totalled and converted between currencies. Qt Test calls
 * init() and cleanup() around every test function and every data row, so a row starts from a
 * frozen clock, a fresh store and one checking account. Tests build their objects through
 * transaction(), act on them, and compare the parts as text such as "Food:-30,-:-20", where "-"
 * stands for no category. Data-driven tests pair a _data() function, which declares columns and
 * rows, with a function of the same base name that fetches them by those column names.
 */
#include "model/Account.h"
#include "model/CategoryDL.h"
#include "model/Currency.h"
#include "model/Split.h"
#include "model/SplitSet.h"
#include "model/Transaction.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QtTest>

using test::dec;

namespace {
Date day(int y, int m, int d) {
    return Date::dateWithYear_DL(y, m, d);
}

// The codes of an error, newest first: one for a single error, the listed ones for a 1560 error.
QStringList codesOf(const std::optional<Error>& error) {
    QStringList codes;
    // No error gives an empty list, which lets validation() compare a valid row directly with an
    // empty QStringList.
    if (!error)
        return codes;
    // A single error is wrapped in a one-element list so that both forms run through the same
    // loop. For a combined error the result holds the contained codes and leaves out the code of
    // the enclosing error.
    const QList<Error> singles = error->isMultiple() ? error->detailedErrors : QList<Error>{*error};
    for (const Error& single : singles)
        codes.append(QStringLiteral("%1 %2").arg(single.domain).arg(single.code));
    return codes;
}
} // namespace

class TestTransaction : public QObject {
    Q_OBJECT
private:
    // Optional, so that init() can build the guard and cleanup() can end it around each row,
    // instead of it lasting as long as the test object. It is declared before the store, so it
    // also outlives the store if the members are destroyed normally.
    std::optional<test::SeamGuard> seams;
    std::unique_ptr<test::FixtureStore> db;
    // Handed out by the store and replaced in init(); the tests do not delete it. It must not be
    // used after cleanup() has reset the store.
    Account* checking = nullptr;

    // A transaction of `amount` with the given parts (one part: unsplit).
    Transaction* transaction(const char* amount, const QString& parts = QString()) {
        Transaction* t = Transaction::insertInContext(*db->context);
        t->setAccount(checking);
        // The amount has to be set before the parts. One part overwrites it ("-50" with "Rent:-70"
        // ends at -70), while several parts leave it alone, so a test can deliberately build parts
        // that do not add up to the amount.
        t->setAmount(dec(amount));
        if (!parts.isEmpty())
            t->setMultipleCategoriesAndAmounts(db->parts(parts));
        return t;
    }

private slots:
    void init() {
        // Clock and time zone are fixed before the store exists, so whatever is created later sees
        // them. 21:30:15.250 UTC on 10 May is 17:30:15.250 in New York, which makes local and UTC
        // times distinguishable while both fall on the same day.
        seams.emplace();
        seams->setNow(QDateTime(QDate(2024, 5, 10), QTime(21, 30, 15, 250), Qt::UTC));
        seams->setTimeZone("America/New_York");
        db = std::make_unique<test::FixtureStore>();
        // The 1000 is the starting balance that runningBalanceOfOneDay() builds on: a first
        // transaction of -20 gives 980.
        checking = db->account(QStringLiteral("Checking"), QStringLiteral("USD"), "1000");
    }
    void cleanup() {
        // Reverse order of init(): the store goes first, while the fixed clock and time zone are
        // still in place.
        db.reset();
        seams.reset();
    }

    // Inserts directly instead of using transaction(), because the helper sets an account and an
    // amount and would hide the defaults being checked here.
    void newTransactionIsTodayUncategorisedZeroAndFlagged() {
        Transaction* t = Transaction::insertInContext(*db->context);
        QCOMPARE(t->date(), day(2024, 5, 10));
        QCOMPARE(t->amount(), Decimal(0));
        QVERIFY(t->isFlagged());
        QVERIFY(t->isPending());
        // An unsplit transaction still reports one part covering its whole amount, here zero
        // without a category, although no split set exists behind it.
        QCOMPARE(test::FixtureStore::notation(t->splits()), QString("-:0"));
        QVERIFY(t->splitSet() == nullptr && t->category() == nullptr);
        // The local time of day (New York, four hours behind), a blank, 8 digits or lower-case letters.
        QVERIFY2(QRegularExpression("^17:30:15\\.250 [0-9a-z]{8}$").match(t->sortKey()).hasMatch(),
                 qPrintable(t->sortKey()));
        QCOMPARE(t->cloudID().size(), 36);
        // The overload without an argument has to land in the fixture's context, so code that
        // relies on the default context works on the same data as the test.
        QCOMPARE(Transaction::insert()->managedObjectContext(), db->context.get());
    }

    // The last second of a leap day is reduced to its UTC day and the time is dropped. The string
    // check would notice a midnight taken in the local zone, since New York midnight in February
    // prints as 05:00:00 +0000.
    void setDateKeepsTheUtcDay() {
        Transaction* t = transaction("-1");
        t->setDate(Date::fromDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC)));
        QCOMPARE(t->date(), day(2024, 2, 29));
        QCOMPARE(t->utcDateString(), QString("2024-02-29 00:00:00 +0000"));
    }

    // Each row builds a transaction from amount and parts, applies one operation with its
    // argument, and states the parts and amount that must result. A comma in the expected text
    // means the transaction must end up split; without one it must be unsplit.
    void categoryOperations_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedAmount");
        // Several pairs make a split set and leave the amount alone; one pair makes it unsplit.
        QTest::newRow("split") << "-50"
                               << "Food:-30,-:-20"
                               << "none"
                               << ""
                               << "Food:-30,-:-20"
                               << "-50";
        QTest::newRow("split, then one category") << "-50"
                                                  << "Food:-30,-:-20"
                                                  << "single"
                                                  << "Food"
                                                  << "Food:-50"
                                                  << "-50";
        QTest::newRow("split, then uncategorised") << "-50"
                                                   << "Food:-30,-:-20"
                                                   << "single"
                                                   << "-"
                                                   << "-:-50"
                                                   << "-50";
        QTest::newRow("one pair sets the amount") << "-50"
                                                  << "Rent:-70"
                                                  << "none"
                                                  << ""
                                                  << "Rent:-70"
                                                  << "-70";
        // Existing parts keep their amounts and the difference becomes a new uncategorised part:
        // -60 less the old sum of -50 leaves -10. Scaling the parts or changing the last one would
        // fail this row.
        QTest::newRow("new amount of a split") << "-50"
                                               << "Food:-30,-:-20"
                                               << "change"
                                               << "-60"
                                               << "Food:-30,-:-20,-:-10"
                                               << "-60";
        QTest::newRow("new amount, unsplit") << "-50"
                                             << "Food:-50"
                                             << "change"
                                             << "-60"
                                             << "Food:-60"
                                             << "-60";
        // -50.00 equals -50 in value, so nothing may be added. A comparison that looked at the
        // written digits could append a needless part of zero.
        QTest::newRow("same amount, other scale") << "-50"
                                                  << "Food:-30,-:-20"
                                                  << "change"
                                                  << "-50.00"
                                                  << "Food:-30,-:-20"
                                                  << "-50";
        QTest::newRow("fix, unsplit") << "-50"
                                      << "Food:-50"
                                      << "fix"
                                      << ""
                                      << "Food:-50"
                                      << "-50";
        // The parts sum to -40 while the amount is -50, so the repair appends the missing -10
        // without a category. The amount is taken as correct here, whereas
        // fixSplitAmountMismatch() works the other way and adjusts the amount to the parts.
        QTest::newRow("fix adds the difference") << "-50"
                                                 << "Food:-30,Rent:-10"
                                                 << "fix"
                                                 << ""
                                                 << "Food:-30,Rent:-10,-:-10"
                                                 << "-50";
        QTest::newRow("fix, parts add up") << "-50"
                                           << "Food:-30,Rent:-20"
                                           << "fix"
                                           << ""
                                           << "Food:-30,Rent:-20"
                                           << "-50";
        QTest::newRow("simplify same category") << "-50"
                                                << "Food:-30,Food:-20"
                                                << "simplify"
                                                << ""
                                                << "Food:-50"
                                                << "-50";
        // Two parts without a category are not treated as sharing one, so they stay separate even
        // though both amounts have the same sign.
        QTest::newRow("simplify two uncategorised") << "-50"
                                                    << "-:-30,-:-20"
                                                    << "simplify"
                                                    << ""
                                                    << "-:-30,-:-20"
                                                    << "-50";
        QTest::newRow("simplify two categories") << "-50"
                                                 << "Food:-30,Rent:-20"
                                                 << "simplify"
                                                 << ""
                                                 << "Food:-30,Rent:-20"
                                                 << "-50";
        // Three parts of one category stay as they are, in contrast to the row with two. Extending
        // the merge to longer lists would change this expectation.
        QTest::newRow("simplify three") << "-60"
                                        << "Food:-30,Food:-20,Food:-10"
                                        << "simplify"
                                        << ""
                                        << "Food:-30,Food:-20,Food:-10"
                                        << "-60";
    }
    void categoryOperations() {
        QFETCH(QString, amount);
        QFETCH(QString, parts);
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QFETCH(QString, expectedAmount);
        Transaction* t = transaction(amount.toLatin1().constData(), parts);
        // A "-" argument becomes a null category. The operation "none" matches no branch, so those
        // rows check just what setting the parts has done.
        if (operation == "single")
            t->setSingleCategory(argument == "-" ? nullptr : db->categoryNamed(argument));
        else if (operation == "change")
            t->safelyChangeAmountTo(dec(argument.toLatin1().constData()));
        else if (operation == "fix")
            t->fixSplitsIfNecessary();
        else if (operation == "simplify")
            t->simplifySplits();
        QCOMPARE(test::FixtureStore::notation(t->splits()), expected);
        QCOMPARE(t->amount(), dec(expectedAmount.toLatin1().constData()));
        // This second way of reading the parts must agree with splits(), for split and unsplit
        // transactions alike.
        QCOMPARE(test::FixtureStore::notation(t->categoriesAndAmountsCompatible()), expected);
        // Exactly one of the two forms, and no split set left behind.
        const bool split = expected.contains(',');
        QCOMPARE(t->splitSet() != nullptr, split);
        if (split)
            QVERIFY(t->category() == nullptr);
        // Counting in the whole context reveals objects that were detached but not deleted.
        // "Food:-30,-:-20,-:-10" has two commas, so three Split objects and one SplitSet must
        // exist; an unsplit result must leave none of either.
        QCOMPARE(SplitSet::countInContext(*db->context), split ? 1 : 0);
        QCOMPARE(Split::countInContext(*db->context), split ? expected.count(',') + 1 : 0);
        // Saving runs the validation too, so an operation may not leave a state that reads well
        // but is rejected by the store.
        QVERIFY(db->context->save());
    }

    // The set is assembled by hand because setting a single pair through
    // setMultipleCategoriesAndAmounts() makes the transaction unsplit. A set with one part must
    // read as a single category, and changing the amount must turn it into the plain form, with
    // the category kept and the part now at -60.
    void splitSetWithOneSplitBecomesUnsplitOnAmountChange() {
        Transaction* t = transaction("-50");
        SplitSet* set = SplitSet::insertInContext(*db->context);
        Split* split = Split::insertInContext(*db->context);
        split->setAmount(dec("-50"));
        split->setCategory(db->categoryNamed("Food"));
        split->setSplitSet(set);
        t->setSplitSet(set);
        QVERIFY(t->hasSingleCategory());
        QCOMPARE(t->theCategory(), db->categoryNamed("Food"));
        t->safelyChangeAmountTo(dec("-60"));
        QCOMPARE(test::FixtureStore::notation(t->splits()), QString("Food:-60"));
        QVERIFY(t->splitSet() == nullptr);
    }

    // A split set without parts must behave like an uncategorised transaction. Its parts would sum
    // to zero, so handling it as an ordinary mismatch could report an error or pull the amount to
    // 0; the amount has to survive both repairs and validation.
    void emptySplitSetReadsAsUncategorisedWholeAmount() {
        Transaction* t = transaction("-42.5");
        t->setSplitSet(SplitSet::insertInContext(*db->context));
        QCOMPARE(test::FixtureStore::notation(t->splits()), QString("-:-42.5"));
        t->fixSplitsIfNecessary();
        t->safelyChangeAmountTo(dec("-40"));
        QCOMPARE(t->amount(), dec("-40"));
        std::optional<Error> error;
        QVERIFY(t->validateSplitsAndAmountsAreValid(error));
        t->fixSplitAmountMismatch();
        QCOMPARE(t->amount(), dec("-40"));
        // A null category asks for uncategorised transactions. The transaction must still be found
        // after the calls above, whichever form they have left it in.
        QCOMPARE(Transaction::allWithDateRange({day(2024, 5, 1), day(2024, 5, 31)}, nullptr, *db->context),
                 QList<Transaction*>{t});
    }

    // The category of the part with the largest absolute amount wins, and on a tie the earlier
    // part does: of 25 and -25, B comes first and is chosen. If that part has no category the
    // answer is null, shown as "-", even when a smaller part has one.
    void splitToSingle_data() {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("expected");
        QTest::newRow("largest absolute amount") << "A:-5,B:-30"
                                                 << "B";
        QTest::newRow("first of equal largest") << "A:-10,B:25,C:-25"
                                                << "B";
        QTest::newRow("largest is uncategorised") << "A:-5,-:-30"
                                                  << "-";
        QTest::newRow("unsplit") << "A:-5"
                                 << "A";
    }
    void splitToSingle() {
        QFETCH(QString, parts);
        QFETCH(QString, expected);
        Transaction* t = transaction("0", parts);
        const CategoryDL* category = t->splitToSingle();
        QCOMPARE(category ? category->name() : QString("-"), expected);
    }

    // The two texts use different orders. The titles fit parts ranked by signed amount, highest
    // first, with repeated names dropped: 3, -1, -5, -5 gives "Uncategorized, Rent and Car", where
    // the tie keeps Rent before Car as entered. The sorted lists put categorised parts first, then
    // larger absolute amounts, then names, so Car comes before Rent and 3 before -1.
    void textsOfTheParts_data() {
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sorted");
        QTest::newRow("repeated names once") << "Food:-30,-:-20,Food:-10"
                                             << "Food and Uncategorized"
                                             << "Food:-30,Food:-10,-:-20";
        QTest::newRow("three names") << "A:-1,B:-2,C:-3"
                                     << "A, B and C"
                                     << "C:-3,B:-2,A:-1";
        QTest::newRow("unsplit uncategorised") << "-:-7"
                                               << "Uncategorized"
                                               << "-:-7";
        QTest::newRow("equal amounts by name") << "Rent:-5,Car:-5,-:3,-:-1"
                                               << "Uncategorized, Rent and Car"
                                               << "Car:-5,Rent:-5,-:3,-:-1";
    }
    void textsOfTheParts() {
        QFETCH(QString, parts);
        QFETCH(QString, title);
        QFETCH(QString, sorted);
        Transaction* t = transaction("0", parts);
        QCOMPARE(t->categoryBasedTitle(), title);
        QCOMPARE(test::FixtureStore::notation(t->sortedSplits()), sorted);
    }

    // The expected text joins title, category names, notes and the amount with single blanks.
    // Empty pieces and parts without a category add nothing, not even a blank, and the amount
    // loses its sign and gets two decimals, so -4.5 becomes "4.50".
    void keywords_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("parts");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title, category, amount") << "Cafe"
                                                 << "Food:-4.5" << QString() << "-4.5"
                                                 << "Cafe Food 4.50";
        QTest::newRow("nothing but the amount") << QString() << "-:12" << QString() << "12"
                                                << "12.00";
        QTest::newRow("split categories and notes") << "Shop"
                                                    << "Food:-3,-:-1,Home:-6"
                                                    << "weekly"
                                                    << "-10"
                                                    << "Shop Food Home weekly 10.00";
        // A single-precision float would write 131072.02 and 16777217.00 as other numbers.
        QTest::newRow("exact above 2^17") << "X"
                                          << "-:131072.01" << QString() << "131072.01"
                                          << "X 131072.01";
        // From 2^24 to 2^25 single-precision values lie 2 apart, so 16777217 would turn into
        // 16777216. From 2^17 to 2^18 the step is 1/64, which moves 131072.01 to 131072.015625 and
        // prints it as 131072.02.
        QTest::newRow("exact above 2^24") << "X"
                                          << "-:-16777217" << QString() << "-16777217"
                                          << "X 16777217.00";
        QTest::newRow("large") << "X"
                               << "-:-98765432109.87" << QString() << "-98765432109.87"
                               << "X 98765432109.87";
    }
    void keywords() {
        QFETCH(QString, title);
        QFETCH(QString, parts);
        QFETCH(QString, notes);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        Transaction* t = transaction(amount.toLatin1().constData(), parts);
        t->setTitle(title);
        t->setNotes(notes);
        QCOMPARE(t->keywords(), expected);
    }

    // Presence means more than a non-empty string: a title of a blank and a tab, or a note of one
    // line break, counts as absent.
    void titleAndNotePresence() {
        Transaction* t = transaction("1");
        QVERIFY(!t->hasTitle() && !t->hasNote());
        t->setTitle(" \t");
        t->setNotes("\n");
        QVERIFY(!t->hasTitle() && !t->hasNote());
        t->setTitle("Cafe");
        t->setNotes("x");
        QVERIFY(t->hasTitle() && t->hasNote());
    }

    // The setup column is a small script: steps are separated by semicolons and the words of a
    // step by blanks, so the parts text must not contain either. An empty message means the text
    // is not compared, which suits valid rows and rows where several errors are combined.
    void validation_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid split") << "split -50 Food:-30,-:-20" << QStringList() << "";
        QTest::newRow("category and split set") << "both" << QStringList{"DLDucatelErrorDomain 108"}
                                                << "Category and splits cannot both be present.";
        // The parts sum to -49.99 against -50. The expected text also pins the number format and
        // the trailing comma and blank after the last part.
        QTest::newRow("splits do not add up")
            << "split -50 Food:-30,-:-19.99" << QStringList{"DLDucatelErrorDomain 100"}
            << "Split amounts do not add up to transaction's amount. date is: 2024-05-10 00:00:00 +0000, "
               "Transaction's payee is \"Grocer\". Amount is -50. Split amounts are: -30, -19.99, ";
        QTest::newRow("bank title without amount")
            << "ofxTitle" << QStringList{"DLDucatelErrorDomain 101"} << "Bank fields are inconsistent.";
        QTest::newRow("check number alone")
            << "ofxCheckNumber" << QStringList{"DLDucatelErrorDomain 101"} << "Bank fields are inconsistent.";
        QTest::newRow("complete bank fields") << "bank" << QStringList() << "";
        // Being imported without a bank amount is an error of its own, in another domain than the
        // check that the bank fields fit together. One transaction can break both rules, as the
        // row with three rules does.
        QTest::newRow("imported without bank amount")
            << "imported" << QStringList{"Ducatel.ValidationError 1"}
            << "An internal error has occurred. (Code: GTEUW)";
        // Validation goes on after the first broken rule and reports the failures together. The
        // order of the codes is part of the expectation, so reordering the checks would fail this
        // row and the next.
        QTest::newRow("split mismatch and bank fields")
            << "split -50 Food:-30,-:-19.99;ofxTitle"
            << QStringList{"DLDucatelErrorDomain 100", "DLDucatelErrorDomain 101"} << "";
        QTest::newRow("three rules") << "split -50 Food:-30,-:-19.99;imported;ofxTitle"
                                     << QStringList{"DLDucatelErrorDomain 100", "Ducatel.ValidationError 1",
                                                    "DLDucatelErrorDomain 101"}
                                     << "";
        // 1.005 has three decimals and is refused instead of being rounded. The row after it shows
        // that two decimals pass, also for a larger negative amount.
        QTest::newRow("cents only") << "amount 1.005" << QStringList{"Ducatel.GeneralError 1"}
                                    << "An internal error has occurred. (Code: 9FE4R)";
        QTest::newRow("two fraction digits pass") << "amount -1234567.89" << QStringList() << "";
    }
    void validation() {
        QFETCH(QString, setup);
        QFETCH(QStringList, codes);
        QFETCH(QString, message);
        Transaction* t = transaction("-50");
        // This title appears as the payee in the message about parts that do not add up, so
        // changing it means changing that row as well.
        t->setTitle("Grocer");
        for (const QString& step : setup.split(';')) {
            const QStringList words = step.split(' ');
            if (words[0] == "split") {
                t->setAmount(dec(words[1].toLatin1().constData()));
                t->setMultipleCategoriesAndAmounts(db->parts(words[2]));
            } else if (words[0] == "both") {
                t->setMultipleCategoriesAndAmounts(db->parts("Food:-30,-:-20"));
                // Set after the parts, because the plain setter leaves the split set in place.
                // That is how the forbidden combination of category and split set comes about.
                t->setCategory(db->categoryNamed("Food"));
            } else if (words[0] == "ofxTitle") {
                t->setOfxTitle("BANK");
            } else if (words[0] == "ofxCheckNumber") {
                t->setOfxCheckNumber(12);
            } else if (words[0] == "bank") {
                t->setOfxTitle("BANK");
                t->setOfxAmount(dec("-50"));
                t->setOfxDate(day(2024, 5, 9));
                t->setOfxFitID("F1");
            } else if (words[0] == "imported") {
                t->setIsImported(true);
            } else if (words[0] == "amount") {
                t->setAmount(dec(words[1].toLatin1().constData()));
            }
        }
        std::optional<Error> error;
        const bool valid = t->validateForInsert(error);
        QCOMPARE(valid, codes.isEmpty());
        QCOMPARE(codesOf(error), codes);
        // Besides skipping texts that are not pinned, this guard keeps valid rows from reading
        // through an optional that holds no error.
        if (!message.isEmpty())
            QCOMPARE(error->localizedDescription, message);

        // The save reports the same rules and writes nothing.
        Error saveError;
        QCOMPARE(db->context->save(&saveError), codes.isEmpty());
    }

    // The rows bracket the limit. With -30 as the first part, a second part one unit in its last
    // digit short of -20 still passes, and two units short fails, so a tightened or loosened
    // tolerance shows up here.
    void splitSumTolerance_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("valid");
        QTest::newRow("exact") << "-20" << true;
        QTest::newRow("within the tolerance") << "-19.99999999999" << true;
        QTest::newRow("beyond the tolerance") << "-19.99999999998" << false;
        QTest::newRow("a cent off") << "-20.01" << false;
    }
    void splitSumTolerance() {
        QFETCH(QString, second);
        QFETCH(bool, valid);
        // Calling the sum check directly keeps the rule on fraction digits out of the way, since
        // the near-miss amounts have far more than two decimals and could not pass a full
        // validation.
        Transaction* t = transaction("-50", "Food:-30,-:" + second);
        std::optional<Error> error;
        QCOMPARE(t->validateSplitsAndAmountsAreValid(error), valid);
        QCOMPARE(error.has_value(), !valid);
    }

    // -50.001 and 0.001 add up to exactly -50, so the sum rule is satisfied and the failure must
    // come from the digits of the parts. The split reports this itself, and the save of the whole
    // context fails because of it.
    void splitAmountWithTooManyDigitsFails() {
        Transaction* t = transaction("-50", "Food:-50.001,-:0.001");
        Split* split = t->splitSet()->splits().first();
        std::optional<Error> error;
        QVERIFY(!split->validateForInsert(error));
        QCOMPARE(codesOf(error), QStringList{"Ducatel.GeneralError 1"});
        QCOMPARE(error->localizedDescription, QString("An internal error has occurred. (Code: 9FEW3)"));
        QVERIFY(!db->context->save());
    }

    void missingAmountFailsValidation() {
        Transaction* t = transaction("-5", "Food:-3,-:-2");
        // A null QVariant removes the value, which is different from an amount of zero. The parts
        // still sum to -5, so the missing amount has to show up as a mismatch; contains() is used
        // because further errors may be reported beside it.
        t->setValueForKey("amount", QVariant());
        QVERIFY(!t->hasAmount());
        std::optional<Error> error;
        QVERIFY(!t->validateForUpdate(error));
        QVERIFY(codesOf(error).contains("DLDucatelErrorDomain 100"));
        QVERIFY(!db->context->save());
    }

    // Three things are put wrong: a category beside the split set, an amount one cent off, and
    // bank fields without a bank amount. Two codes are expected, so the number of errors is not
    // the number of repairs needed.
    void repairsMakeTheTransactionValid() {
        Transaction* t = transaction("-50", "Food:-30,-:-20");
        t->setCategory(db->categoryNamed("Rent"));
        t->setAmount(dec("-49.99"));
        t->setOfxTitle("BANK");
        t->setOfxCheckNumber(3);
        std::optional<Error> error;
        QVERIFY(!t->validateForUpdate(error));
        QCOMPARE(codesOf(error).size(), 2);

        // The repair drops the category and keeps the parts, which hold more detail. The amount is
        // then taken from their sum, -30 and -20 giving -50, instead of a part being added for the
        // missing cent.
        t->fixSplitSetAndCategoryBothSetError();
        QVERIFY(t->category() == nullptr);
        QCOMPARE(test::FixtureStore::notation(t->splits()), QString("Food:-30,-:-20"));
        t->fixSplitAmountMismatch();
        QCOMPARE(t->amount(), dec("-50"));
        t->clearBankFields();
        QVERIFY(t->allBankFieldsAreNil());
        // Cleared so that the errors of the earlier validation cannot be mistaken for the result
        // of this one.
        error.reset();
        QVERIFY(t->validateForUpdate(error));
        QVERIFY(db->context->save());
    }

    // Imported gives "bank", a bank amount without being imported gives "matched", and neither
    // gives "user". The flag reads "pending" for a user transaction and "new" for the other two
    // types. Imported without a bank amount has no row, since validation rejects that state.
    void deducedTypeAndFlag_data() {
        QTest::addColumn<bool>("imported");
        QTest::addColumn<bool>("bankAmount");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("flag");
        QTest::newRow("user, pending") << false << false << true << "user"
                                       << "pending";
        QTest::newRow("user, cleared") << false << false << false << "user"
                                       << "";
        QTest::newRow("bank, new") << true << true << true << "bank"
                                   << "new";
        QTest::newRow("bank, reviewed") << true << true << false << "bank"
                                        << "";
        QTest::newRow("matched") << false << true << false << "matched"
                                 << "";
        QTest::newRow("matched, flagged") << false << true << true << "matched"
                                          << "new";
    }
    void deducedTypeAndFlag() {
        QFETCH(bool, imported);
        QFETCH(bool, bankAmount);
        QFETCH(bool, flagged);
        QFETCH(QString, type);
        QFETCH(QString, flag);
        Transaction* t = transaction("-5");
        t->setIsImported(imported);
        t->setIsFlagged(flagged);
        if (bankAmount)
            t->setOfxAmount(dec("-5"));
        QCOMPARE(t->deducedType(), type);
        QCOMPARE(t->isBank(), type == "bank");
        QCOMPARE(t->isMatched(), type == "matched");
        QCOMPARE(t->isUser(), type == "user");
        QCOMPARE(t->flag(), flag);
        // In Qt a null string equals an empty one, so the comparison before this cannot tell them
        // apart. An unflagged transaction must return a null string.
        QCOMPARE(t->flag().isNull(), flag.isEmpty());
        QCOMPARE(t->allBankFieldsAreNil(), !bankAmount);
    }

    void matchAndUndoMatch_data() {
        QTest::addColumn<bool>("userHasCheckNumber");
        QTest::newRow("takes the bank's check number") << false;
        QTest::newRow("keeps the user's check number") << true;
    }
    // Matching copies the bank's data into the user's transaction and deletes the bank's; undoing
    // it creates a new bank transaction from that data. Both halves run on the same objects, with
    // a save between them, so the undo starts from a stored match.
    void matchAndUndoMatch() {
        QFETCH(bool, userHasCheckNumber);
        Transaction* rent = transaction("-1200", "Rent:-1200");
        rent->setTitle("Rent");
        rent->setNotes("May");
        rent->setDate(day(2024, 5, 1));
        if (userHasCheckNumber)
            rent->setCheckNumber(7);
        Transaction* bank = transaction("-1200");
        bank->setTitle("ACME PROPERTY MGMT");
        bank->setIsImported(true);
        bank->setOfxTitle("ACME PROPERTY MGMT");
        bank->setOfxAmount(dec("-1200"));
        bank->setOfxDate(day(2024, 5, 3));
        bank->setOfxCheckNumber(1001);
        bank->setOfxFitID("FIT-1");
        QVERIFY(db->context->save());

        rent->matchWith(bank);
        QVERIFY(bank->isDeleted());
        QVERIFY(rent->isMatched());
        QVERIFY(!rent->isFlagged());
        QCOMPARE(rent->title(), QString("Rent"));
        QCOMPARE(rent->date(), day(2024, 5, 1));
        QCOMPARE(rent->ofxFitID(), QString("FIT-1"));
        // A number entered by the user wins, so 7 stays; otherwise the bank's 1001 is taken over.
        // The bank's own number survives either way, as the check on the restored line shows.
        QCOMPARE(rent->checkNumber(), std::optional<qint64>(userHasCheckNumber ? 7 : 1001));
        // The deleted transaction must leave the account's list at once, before the save that
        // follows.
        QCOMPARE(checking->transactions().size(), 1);
        QVERIFY(db->context->save());

        Transaction* bankLine = rent->undoMatch();
        QVERIFY(rent->isPending());
        QVERIFY(rent->allBankFieldsAreNil());
        QCOMPARE(rent->categoryBasedTitle(), QString("Rent"));
        QVERIFY(bankLine->isBank() && bankLine->isNew());
        // The new line takes its title from the stored bank title, changed from capitals to
        // capitalised words. Its date likewise comes from the bank, 3 May, and not from the rent's
        // 1 May.
        QCOMPARE(bankLine->title(), QString("Acme Property Mgmt"));
        QCOMPARE(bankLine->amount(), dec("-1200"));
        QCOMPARE(bankLine->date(), day(2024, 5, 3));
        QCOMPARE(bankLine->checkNumber(), std::optional<qint64>(1001));
        QCOMPARE(bankLine->ofxFitID(), QString("FIT-1"));
        QCOMPARE(bankLine->account(), checking);
        QCOMPARE(test::FixtureStore::notation(bankLine->splits()), QString("-:-1200"));
        QCOMPARE(checking->transactions().size(), 2);
        QVERIFY(db->context->save());
    }

    // The order is newest day first and, within a day, greatest sort key first. Fetching and
    // sorting in memory are separate paths, and comparing lists of pointers demands the same
    // object in each place, including the two rows with identical day and key.
    void defaultOrderIsTheSameInTheStoreAndInMemory() {
        // Ties in day and sortKey, an absent sortKey, and keys that UTF-16 and UTF-8 order differently.
        const QList<std::pair<Date, QString>> rows = {
            {day(2024, 5, 1), "09:00:00.000 aaaaaaaa"},
            {day(2024, 5, 2), "08:00:00.000 aaaaaaaa"},
            {day(2024, 5, 1), "17:30:00.000 aaaaaaaa"},
            {day(2024, 5, 1), QString()},
            {day(2024, 5, 1), "17:30:00.000 aaaaaaaa"},
            {day(2024, 5, 1), QString::fromUtf8("x\xF0\x9F\x98\x80")},
            {day(2024, 5, 1), QString::fromUtf8("x\xEF\xBC\xA1")},
            {day(2024, 4, 30), "23:59:59.999 zzzzzzzz"},
        };
        for (const auto& [date, key] : rows) {
            Transaction* t = transaction("-1");
            t->setDate(date);
            t->setSortKey(key);
        }
        QVERIFY(db->context->save());
        const QList<Transaction*> fromStore = Transaction::allInContext(*db->context);
        QList<Transaction*> inMemory = checking->transactions();
        Transaction::sortInDefaultOrder(inMemory);
        QCOMPARE(fromStore, inMemory);
        QCOMPARE(fromStore.first()->date(), day(2024, 5, 2));
        // The emoji U+1F600 starts with surrogate D83D in UTF-16, below the letter U+FF21, but
        // with byte F0 in UTF-8, above EF. Its place at the top of 1 May shows that keys compare
        // by UTF-8 order; a plain QString comparison would put the letter first.
        QCOMPARE(fromStore[1]->sortKey(), QString::fromUtf8("x\xF0\x9F\x98\x80"));
        QCOMPARE(fromStore.last()->date(), day(2024, 4, 30));
        QCOMPARE(Transaction::all_dl(), fromStore);
    }

    // The balance adds up the account from its start through the given transaction: 1000 - 20 =
    // 980, then 980 - 5.5 = 974.5. The suffixes run against the times, so it is the time of day
    // that decides. The -999 moved to another account must not count.
    void runningBalanceOfOneDay() {
        Transaction* morning = transaction("-20");
        morning->setSortKey("08:00:00.000 zzzzzzzz");
        Transaction* evening = transaction("-5.5");
        evening->setSortKey("18:00:00.000 aaaaaaaa");
        Account* other = db->account("Other");
        Transaction* elsewhere = transaction("-999");
        elsewhere->setAccount(other);
        QCOMPARE(morning->runningBalance(), dec("980"));
        QCOMPARE(evening->runningBalance(), dec("974.5"));
        Transaction* yesterday = transaction("100");
        // Created last but dated first, so it must come before the others: 1100 for itself, and
        // the evening balance rises by 100 to 1074.5. A balance remembered from the earlier call
        // would fail here.
        yesterday->setDate(day(2024, 5, 9));
        yesterday->setSortKey("23:00:00.000 aaaaaaaa");
        QCOMPARE(yesterday->runningBalance(), dec("1100"));
        QCOMPARE(evening->runningBalance(), dec("1074.5"));
    }

    // The move updates both accounts' lists without a save. The parts keep their numbers although
    // the new account uses another currency, so nothing is converted.
    void moveToAnotherAccountKeepsTheRest() {
        Transaction* t = transaction("-30", "Food:-10,-:-20");
        Account* savings = db->account("Savings", "EUR");
        t->moveTo(savings);
        QCOMPARE(t->account(), savings);
        QCOMPARE(savings->transactions(), QList<Transaction*>{t});
        QVERIFY(checking->transactions().isEmpty());
        QCOMPARE(test::FixtureStore::notation(t->splits()), QString("Food:-10,-:-20"));
    }

    // Today, fixed at 10 May 2024, is always inside the range. It serves as both ends without
    // transactions, as the start when all dates lie ahead, and as the end when all lie behind. The
    // future dates are given latest first, so insertion order cannot produce the right answer.
    void reportDateRange_data() {
        QTest::addColumn<QList<Date>>("dates");
        QTest::addColumn<Date>("first");
        QTest::addColumn<Date>("last");
        QTest::newRow("none") << QList<Date>{} << day(2024, 5, 10) << day(2024, 5, 10);
        QTest::newRow("only future") << QList<Date>{day(2024, 7, 1), day(2024, 6, 1)} << day(2024, 5, 10)
                                     << day(2024, 7, 1);
        QTest::newRow("only past") << QList<Date>{day(2023, 1, 31)} << day(2023, 1, 31) << day(2024, 5, 10);
        QTest::newRow("around today")
            << QList<Date>{day(2024, 1, 2), day(2025, 1, 1)} << day(2024, 1, 2) << day(2025, 1, 1);
    }
    void reportDateRange() {
        QFETCH(QList<Date>, dates);
        QFETCH(Date, first);
        QFETCH(Date, last);
        for (const Date& date : dates)
            transaction("-1")->setDate(date);
        const auto range = Transaction::reportDateRange(*db->context);
        QCOMPARE(range.first, first);
        QCOMPARE(range.second, last);
        // The range falls back to today, but the earliest date itself stays empty when there are
        // no transactions.
        QCOMPARE(Transaction::dateOfEarliestTransactionInContext(*db->context).has_value(), !dates.isEmpty());
    }

    // A split transaction belongs to a category as soon as one of its parts does, so one with Food
    // and an uncategorised part is found by both queries. The one dated 1 May proves that the
    // first day is included, and the one of 1 June lies just past the end.
    void transactionsOfACategoryInARange() {
        CategoryDL* food = db->categoryNamed("Food");
        Transaction* unsplitFood = transaction("-1", "Food:-1");
        Transaction* splitWithUncategorised = transaction("-3", "Food:-1,-:-2");
        Transaction* splitWithoutUncategorised = transaction("-3", "Rent:-1,Food:-2");
        Transaction* uncategorised = transaction("-4");
        Transaction* outside = transaction("-5", "Food:-1,-:-4");
        outside->setDate(day(2024, 6, 1));
        Transaction* edge = transaction("-6");
        edge->setDate(day(2024, 5, 1));
        const std::pair<Date, Date> may{day(2024, 5, 1), day(2024, 5, 31)};

        // Both sides are sorted the same way, so the test checks which transactions are found
        // without relying on the order the query returns. Taking the list by value leaves the
        // caller's untouched.
        auto sorted = [](QList<Transaction*> list) {
            Transaction::sortInDefaultOrder(list);
            return list;
        };
        QCOMPARE(sorted(Transaction::allWithDateRange(may, food, *db->context)),
                 sorted({unsplitFood, splitWithUncategorised, splitWithoutUncategorised}));
        QCOMPARE(sorted(Transaction::allWithDateRange(may, nullptr, *db->context)),
                 sorted({splitWithUncategorised, uncategorised, edge}));
        QCOMPARE(Transaction::allWithDateRange(may, *db->context).size(), 5);
        QCOMPARE(Transaction::allWithDateRange({day(2024, 5, 11), day(2024, 5, 31)}, *db->context).size(), 0);
    }

    // Rates are units per home unit, so amounts are divided by them: -10.01 / 0.5 = -20.02, and
    // 1000 / 150 = 6.666... is rounded to 6.67. An account already in the home currency skips
    // conversion and rounding, which is why -0.015 keeps its third decimal.
    void amountsInTheHomeCurrency() {
        db->currency("USD", "1");
        db->currency("EUR", "0.5");
        db->currency("JPY", "150");
        db->setHomeCurrency("USD");
        Account* euros = db->account("Euro", "EUR");
        Account* yen = db->account("Yen", "JPY");
        Account* unknown = db->account("Old", "XTS");
        Transaction* inEuros = transaction("-10.01", "Food:-3,-:-7.01");
        inEuros->setAccount(euros);
        QCOMPARE(inEuros->amountInHomeCurrency(), dec("-20.02"));
        QCOMPARE(inEuros->splitSet()->splits().first()->amountInHomeCurrency(), dec("-6"));
        Transaction* inYen = transaction("1000");
        inYen->setAccount(yen);
        QCOMPARE(inYen->amountInHomeCurrency(), dec("6.67"));
        Transaction* inDollars = transaction("-0.015");
        QCOMPARE(inDollars->amountInHomeCurrency(), dec("-0.015"));
        QCOMPARE(inDollars->homeCurrency()->code(), QString("USD"));

        Transaction* inUnknown = transaction("-4.44");
        inUnknown->setAccount(unknown);
        // No rate is set up for this currency, so the amount comes back unconverted with a
        // warning. The expected message has to be announced before the call that logs it, and Qt
        // Test fails the test if it does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^WARNING: .*XTS"));
        QCOMPARE(inUnknown->amountInHomeCurrency(), dec("-4.44"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The generated moc code is
// included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_Transaction.moc"
