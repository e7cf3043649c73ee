/*
 * Checks how a bank-sync reply in JSON becomes stored transactions. Single lines go straight to
 * the line reader, while whole replies go through BankMerge into a fresh fixture; the tests then
 * look at the transactions, the start balance, the saved state, the notice for the user and the
 * analytics events. The recording analytics object is shared: init installs it before a test and
 * cleanup empties it, so an event count belongs to one test or data row. The bank counts money out
 * as positive, so expected amounts carry the opposite sign.
 */
#include "import/BankMerge.h"
#include "import/BankSyncLineReader.h"
#include "import/MergeFixture.h"
#include "platform/analytics/Analytics.h"
#include "platform/foundation/UserLocale.h"

#include <QJsonDocument>
#include <QtTest>

using test::day;
using test::dec;

namespace {
// Keeps the events in call order instead of sending them, so a test can check how many were
// tracked and with which properties.
struct RecordingAnalytics : Analytics {
    QList<QPair<QString, QVariantMap>> events;
    void track(const QString& event, const QVariantMap& properties) override {
        events.append({event, properties});
    }
};

// The amount goes in as a JSON string, the form the reader accepts; a JSON number is refused even
// when its value is fine.
QJsonObject line(const char* amount, const char* date, const char* name) {
    return {{"amount", amount}, {"date", date}, {"name", name}};
}

// Text that is not valid JSON gives an empty object and no error, so a typo in a test's reply
// looks like a pull without accounts.
QJsonObject reply(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Null means none or more than one, so a result that is not null proves that exactly one
// transaction was imported.
Transaction* onlyImported(const Account* account) {
    Transaction* found = nullptr;
    for (Transaction* t : account->transactions())
        if (t->isImported()) {
            if (found)
                return nullptr;
            found = t;
        }
    return found;
}
} // namespace

class TestMergeBankSync : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so no row sees the events of another.
    void init() { Analytics::setShared(&analytics); }
    void cleanup() {
        Analytics::setShared(nullptr);
        analytics.events.clear();
    }

    void readsLines_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<Decimal>("amount");  // none: refused
        QTest::addColumn<QString>("problem"); // the reason told for a refused line
        // These are only the beginnings of the reasons: the reader's text may go on, as with "of
        // at most two decimals" in the notice checked further down.
        const QString notAmount = QStringLiteral("an amount that is not a plain decimal");
        const QString notDay = QStringLiteral("a date that is not a day");
        QTest::newRow("money out") << QJsonValue(line("12.34", "2023-01-05", "Shop")) << dec("-12.34")
                                   << QString();
        QTest::newRow("money in") << QJsonValue(line("-100.00", "2023-01-05", "Pay")) << dec("100")
                                  << QString();
        QTest::newRow("amount as a number")
            << QJsonValue(QJsonObject{{"amount", 12.34}, {"date", "2023-01-05"}}) << Decimal() << notAmount;
        QTest::newRow("no amount") << QJsonValue(QJsonObject{{"date", "2023-01-05"}}) << Decimal()
                                   << notAmount;
        QTest::newRow("three decimals")
            << QJsonValue(line("1.005", "2023-01-05", "X")) << Decimal() << notAmount;
        QTest::newRow("not an amount")
            << QJsonValue(line("12,34", "2023-01-05", "X")) << Decimal() << notAmount;
        // Exponent notation is refused by its form, so a short text cannot bring in an enormous
        // amount.
        QTest::newRow("an exponent") << QJsonValue(line("1e6144", "2023-01-05", "X")) << Decimal()
                                     << notAmount;
        QTest::newRow("another date form") << QJsonValue(line("1", "05/01/2023", "X")) << Decimal() << notDay;
        // The text has the right shape but names no calendar day, so checking the pattern alone
        // would let it through.
        QTest::newRow("no such day") << QJsonValue(line("1", "2023-02-30", "X")) << Decimal() << notDay;
        // A bare string has neither amount nor date. The expected reason is the amount's, which
        // fixes the order of the checks: amount first, then date.
        QTest::newRow("not an object") << QJsonValue(QStringLiteral("12.34")) << Decimal() << notAmount;
    }
    void readsLines() {
        QFETCH(QJsonValue, value);
        QFETCH(Decimal, amount);
        QFETCH(QString, problem);
        QString told;
        const std::optional<BankSyncLine> read = BankSyncLineReader::readLine(value, &told);
        // An empty problem marks a row that must read, so one column decides both whether a value
        // is expected and which reason is.
        QCOMPARE(read.has_value(), problem.isEmpty());
        if (read) {
            QCOMPARE(read->amount, amount);
            // The day is fixed here and not a column, so a new row that should read must be dated
            // 2023-01-05.
            QCOMPARE(read->date, day(2023, 1, 5));
        } else {
            QVERIFY2(told.startsWith(problem), qPrintable(told));
        }
    }

    // A first import works the start balance back from the bank's balance, saves by itself and
    // calls the reload callback once.
    void firstPullSetsTheStartBalanceAndSaves() {
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        QVERIFY(store.context->save());
        int reloads = 0;
        // Its presence selects the first import, whatever its value.
        BankMerge::importPlaidTransactions(
            reply(R"({"plaid-1": {"is_initial_import": false, "balance": "250.10",
                                  "transactions": [{"amount": "12.34", "date": "2023-01-05", "name": "CORNER STORE"},
                                                   {"amount": "-100.00", "date": "2023-01-06", "name": "Payroll"}]}})"),
            *store.context, [&] { ++reloads; });
        QCOMPARE(reloads, 1);
        // The test does not save after the pull, so a context without changes shows that the
        // import saved its own work.
        QVERIFY(!store.context->hasChanges());
        QCOMPARE(store.transactionCount(), qint64(2));
        // The lines add up to -12.34 + 100.00 = 87.66, and 250.10 - 87.66 = 162.44. Adding the
        // lines to that start gives the bank's balance again.
        QCOMPARE(store.account->startBalance(), dec("162.44"));
        QCOMPARE(store.balance(), dec("250.10"));
        for (const Transaction* t : store.account->transactions()) {
            QVERIFY(t->isImported() && t->isFlagged());
            QCOMPARE(t->title(), t->ofxTitle()); // not capitalised
            // The bank's amount is kept beside the transaction's own. Both hold the value after
            // the sign change, so they agree until the user edits one.
            QCOMPARE(t->amount(), *t->ofxAmount());
        }
        // One event covers the account's whole pull and carries the number of lines, so two lines
        // do not give two events.
        QCOMPARE(analytics.events.size(), 1);
        QCOMPARE(analytics.events[0].first, QStringLiteral("Fetched Transactions from Bank Sync"));
        QCOMPARE(analytics.events[0].second.value(QStringLiteral("count")).toLongLong(), 2);
    }

    // The bank line is always -20 on 10 January, so stored days 3 and 17 lie exactly 7 days away
    // and days 2 and 18 lie 8 away. The stored title "Mine" differs from "SHOP", so amount and
    // distance in days decide, not the name.
    void firstPullDropsLinesAlreadyRecorded_data() {
        QTest::addColumn<int>("storedDay");
        QTest::addColumn<bool>("storedIsPending");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("7 days before") << 3 << false << true;
        QTest::newRow("7 days after") << 17 << false << true;
        QTest::newRow("8 days before") << 2 << false << false;
        QTest::newRow("8 days after") << 18 << false << false;
        // Not dropped, but not added either: the line goes into the pending transaction, which the
        // test checks apart from the other rows.
        QTest::newRow("pending on the day") << 10 << true << false; // matched instead
    }
    void firstPullDropsLinesAlreadyRecorded() {
        QFETCH(int, storedDay);
        QFETCH(bool, storedIsPending);
        QFETCH(bool, dropped);
        test::MergeFixture store;
        store.account->setStartBalance(dec("5"));
        Transaction* stored = storedIsPending
                                  ? store.pending(day(2023, 1, storedDay), "-20", QStringLiteral("Mine"))
                                  : store.transaction(day(2023, 1, storedDay), "-20", QStringLiteral("Mine"));
        QJsonArray lines{line("20", "2023-01-10", "SHOP")};
        // Into an empty account this line would set the start balance to 1000 - (-20) = 1020; here
        // the stored transaction keeps it at 5.
        BankMerge::initialImportPlaidTransactions(*store.account, lines, QStringLiteral("1000"));
        QCOMPARE(store.account->startBalance(), dec("5")); // the account was not empty
        const bool added = onlyImported(store.account) != nullptr;
        QCOMPARE(added, !dropped && !storedIsPending);
        if (storedIsPending) {
            // A match clears the flag that pending transactions carry, stores the bank's name in
            // its own field and leaves the title the user typed.
            QVERIFY(!stored->isFlagged());
            QCOMPARE(stored->ofxTitle(), QStringLiteral("SHOP"));
            QCOMPARE(stored->title(), QStringLiteral("Mine"));
        }
    }

    // Without the is_initial_import key the same kind of reply follows other rules: the start
    // balance stays, there is no reload, and a cleared transaction of equal amount no longer drops
    // a line.
    void laterPullsMatchPendingAndAddNew() {
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        store.account->setStartBalance(dec("9"));
        store.transaction(day(2023, 1, 10), "-20", QStringLiteral("Cleared"));
        // Two days before the 7.50 line and equal in amount, so that line matches it. Its empty
        // title is then filled with the bank's name, which a title typed by the user would
        // prevent.
        Transaction* blank = store.pending(day(2023, 1, 12), "-7.5", QString());
        CategoryDL* fuel = store.category(QStringLiteral("Fuel"));
        store.transaction(day(2022, 12, 1), "-1", QStringLiteral("GAS CO"))->setCategory(fuel);
        QVERIFY(store.context->save());
        int reloads = 0;
        BankMerge::importPlaidTransactions(reply(R"({"plaid-1": {"balance": "0", "transactions": [
                        {"amount": "20", "date": "2023-01-10", "name": "SHOP"},
                        {"amount": "7.50", "date": "2023-01-14", "name": "GAS CO"},
                        {"amount": "3", "date": "2023-01-14", "name": "gas co"}]}})"),
                                           *store.context, [&] { ++reloads; });
        QCOMPARE(reloads, 0);
        QVERIFY(!store.context->hasChanges());
        QCOMPARE(store.account->startBalance(), dec("9"));
        // Three were stored before the pull. The 7.50 line is absorbed by the pending one and the
        // other two lines are added: 3 + 2 = 5.
        QCOMPARE(store.transactionCount(), qint64(5)); // the cleared -20 does not stop the line
        QCOMPARE(blank->title(), QStringLiteral("GAS CO"));
        QVERIFY(!blank->isFlagged());
        // The category comes from earlier transactions with the same title, and letter case is
        // ignored there: "gas co" finds the category of "GAS CO".
        for (const Transaction* t : store.account->transactions())
            if (t->ofxTitle() == QLatin1String("gas co"))
                QCOMPARE(t->category(), fuel);
    }

    // A pull sent again, whole or in part, adds only what the account does not hold yet. `first` is the
    // pull that brought the stored lines, `again` the next one; the stored ones may be edited between.
    void aPullSentAgainAddsOnlyWhatIsNotStored_data() {
        QTest::addColumn<bool>("initial"); // both pulls are the account's first import
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("edit"); // "", "amount and day" (the person's fields), "matched"
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("added"); // by the second pull
        const QString two = R"([{"amount": "3.50", "date": "2023-01-05", "name": "COFFEE"},
                                {"amount": "9.99", "date": "2023-01-06", "name": "STREAM"}])";
        QTest::newRow("later pull, the same lines") << false << two << "" << two << 0;
        QTest::newRow("first pull, the same lines") << true << two << "" << two << 0;
        QTest::newRow("later pull, the same lines and one more")
            << false << two << ""
            << R"([{"amount": "3.50", "date": "2023-01-05", "name": "COFFEE"},
                   {"amount": "9.99", "date": "2023-01-06", "name": "STREAM"},
                   {"amount": "4", "date": "2023-01-07", "name": "BAKERY"}])"
            << 1;
        // The bank's day is part of what makes a line the same, so an equal charge one day later
        // is new.
        QTest::newRow("later pull, the same charge the next day")
            << false << two << ""
            << R"([{"amount": "3.50", "date": "2023-01-06", "name": "COFFEE"}])" << 1;
        // Seven days apart is near enough for a first import to drop a line, but a later pull must
        // keep it or weekly charges would go missing.
        QTest::newRow("later pull, a weekly charge a week on")
            << false << two << ""
            << R"([{"amount": "9.99", "date": "2023-01-13", "name": "STREAM"}])" << 1;
        // Names are compared letter by letter here, unlike in the search for a category, so
        // "Coffee" is not the stored "COFFEE".
        QTest::newRow("later pull, the name in other letters")
            << false << two << ""
            << R"([{"amount": "3.50", "date": "2023-01-05", "name": "Coffee"}])" << 1;
        // The edit changes only the user's own date and amount. The bank's fields stay as they
        // came, and the second pull is compared with those.
        QTest::newRow("later pull, sent again after the person moved it")
            << false << two << "amount and day" << two << 0;
        QTest::newRow("later pull, a line that matched a pending transaction")
            << false << R"([{"amount": "20", "date": "2023-01-10", "name": "SHOP"}])"
            << "matched"
            << R"([{"amount": "20", "date": "2023-01-10", "name": "SHOP"}])" << 0;
        const QString twice = R"([{"amount": "3.50", "date": "2023-01-05", "name": "COFFEE"},
                                  {"amount": "3.50", "date": "2023-01-05", "name": "COFFEE"}])";
        // Equal lines are counted, not merged: one stored COFFEE accounts for one of the two
        // lines, and the other is added.
        QTest::newRow("later pull, two equal lines of one day, one stored")
            << false << R"([{"amount": "3.50", "date": "2023-01-05", "name": "COFFEE"}])"
            << "" << twice << 1;
        QTest::newRow("later pull, two equal lines of one day, both stored")
            << false << twice << "" << twice << 0;
        // The name may be missing without the line being refused, and two nameless lines of equal
        // day and amount still count as the same.
        QTest::newRow("later pull, a line without a name")
            << false << R"([{"amount": "1", "date": "2023-01-05"}])"
            << ""
            << R"([{"amount": "1", "date": "2023-01-05"}])" << 0;
    }
    void aPullSentAgainAddsOnlyWhatIsNotStored() {
        QFETCH(bool, initial);
        QFETCH(QString, first);
        QFETCH(QString, edit);
        QFETCH(QString, again);
        QFETCH(int, added);
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("plaid-1"));
        // One day before the SHOP line, so the first pull matches this transaction instead of
        // adding one, and the second pull must recognise the line on it.
        if (edit == QLatin1String("matched"))
            store.pending(day(2023, 1, 9), "-20", QStringLiteral("Groceries"));
        QVERIFY(store.context->save());
        const auto pull = [&](const QString& lines) {
            QJsonObject entry{{"transactions", QJsonDocument::fromJson(lines.toUtf8()).array()}};
            if (initial) {
                // Both keys belong to a first import; the other rows leave them out so that the
                // later-pull rules apply.
                entry.insert("is_initial_import", true);
                entry.insert("balance", "100");
            }
            BankMerge::importPlaidTransactions(QJsonObject{{"plaid-1", entry}}, *store.context);
            QVERIFY(!store.context->hasChanges());
        };
        pull(first);
        if (edit == QLatin1String("amount and day"))
            for (Transaction* t : store.account->transactions()) {
                t->setDate(t->date().daysLater_DL(3));
                t->setAmount(t->amount() - dec("1"));
            }
        // Saves the edits first, so that the check for changes inside the second pull speaks of
        // that pull alone.
        QVERIFY(store.context->save());
        const qint64 before = store.transactionCount();
        pull(again);
        QCOMPARE(store.transactionCount() - before, qint64(added));
    }

    void unknownAccountsAreSkippedAndUnreadableLinesRefusedAlone() {
        test::MergeFixture store;
        Account* linked = store.account;
        linked->setPlaidAccountID(QStringLiteral("good"));
        Account* broken = store.newAccount(QStringLiteral("Broken"));
        broken->setPlaidAccountID(QStringLiteral("bad"));
        QVERIFY(store.context->save());
        // An expected message that never comes fails the test, so these calls also check that the
        // warnings are given.
        QTest::ignoreMessage(QtWarningMsg, "WARNING: account with plaid account ID missing is not found");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^WARNING: 2 of 3 bank-sync lines for Broken do "
                                                "not read \\(an amount that is not"));
        // A first import: the start balance counts only the lines imported, so the balance is the bank's.
        const BankSyncPullResult result = BankMerge::importPlaidTransactions(
            reply(R"({"missing": {"transactions": [{"amount": "1", "date": "2023-01-05", "name": "X"}]},
                      "bad": {"is_initial_import": true, "balance": "100.00",
                              "transactions": [{"amount": "10", "date": "2023-01-05", "name": "X"},
                                               {"amount": "1e6144", "date": "2023-01-05", "name": "Y"},
                                               {"amount": "2", "date": "soon", "name": "Z"}]},
                      "good": {"transactions": []}})"),
            *store.context);
        QCOMPARE(broken->transactions().size(), 1);
        QCOMPARE(broken->transactions().first()->amount(), dec("-10"));
        // Only the line of 10 was imported, as -10, so the start is 100.00 - (-10) = 110.00; the
        // refused lines have no part in it.
        QCOMPARE(broken->startBalance(), dec("110.00"));
        QCOMPARE(linked->transactions().size(), 0);
        QCOMPARE(analytics.events.size(), 1); // only "bad": "missing" has no account, "good" no lines
        QVERIFY(!store.context->hasChanges());

        QVERIFY(result.anyInitialImport());
        const std::optional<BankSyncPullResult::Notice> notice = result.notice();
        QVERIFY(notice);
        // Two lines were refused for different reasons, the amount of Y and the date of Z. The
        // notice counts both and gives the reason of the first.
        QCOMPARE(
            notice->informativeText,
            QStringLiteral("Broken: 2 lines of 3 were not imported (an amount that is not a plain decimal "
                           "of at most two decimals). Its other lines were imported."));
    }

    void anAccountPastTheBoundOfOnePullIsLeftOutWhole() {
        // The notice writes its numbers in the user's locale, so the locale is fixed to make the
        // digit grouping predictable.
        UserLocale::setCurrentIdentifier(QStringLiteral("en_US"));
        // A failed check returns from the test at once; the guard gives back the system locale on
        // that path too.
        auto systemLocale = qScopeGuard([] { UserLocale::setCurrentIdentifier(std::nullopt); });
        test::MergeFixture store;
        store.account->setPlaidAccountID(QStringLiteral("first"));
        Account* second = store.newAccount(QStringLiteral("Second"));
        second->setPlaidAccountID(QStringLiteral("second"));
        QVERIFY(store.context->save());
        QJsonArray many;
        // With N as the bound this makes N - 1 lines. The two of "first" bring the total to N + 1,
        // though either account alone would fit.
        for (qint64 i = 0; i < BankMerge::kMaximumPullLines - 1; ++i)
            many.append(line("1", "2023-01-05", "X"));
        // Keys in order: "first" takes two lines, and "second" would pass the bound by one.
        const QJsonObject pull{
            {"first", QJsonObject{{"transactions",
                                   QJsonArray{line("3", "2023-01-05", "A"), line("4", "2023-01-06", "B")}}}},
            {"second", QJsonObject{{"transactions", many}}}};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pass the bound of one pull; none imported$"));
        const BankSyncPullResult result = BankMerge::importPlaidTransactions(pull, *store.context);
        // The account before the bound is still imported and saved; only the one that would pass
        // it is left out, and as a whole, not cut short.
        QCOMPARE(store.account->transactions().size(), 2);
        QCOMPARE(second->transactions().size(), 0);
        QVERIFY(!store.context->hasChanges());
        const std::optional<BankSyncPullResult::Notice> notice = result.notice();
        QVERIFY(notice);
        QCOMPARE(notice->informativeText,
                 QStringLiteral("Second: none of its %1 lines were imported, as one bank-sync pull takes at "
                                "most %2 lines.")
                     .arg(QLocale(QStringLiteral("en_US")).toString(BankMerge::kMaximumPullLines - 1),
                          QLocale(QStringLiteral("en_US")).toString(BankMerge::kMaximumPullLines)));
    }

    void parseDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("whole") << "2023-01-05" << true;
        // The whole text has to fit the format: a valid day followed by a time is refused, not cut
        // down to the day.
        QTest::newRow("left over") << "2023-01-05T10:00" << false;
        QTest::newRow("empty") << "" << false;
    }
    void parseDate() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        const std::optional<Date> read = BankSyncLineReader::parseDate(text, QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(read.has_value(), reads);
        if (reads)
            QCOMPARE(*read, day(2023, 1, 5));
    }

private:
    // Held by the test object because init hands out its address, which must stay valid while a
    // test is importing.
    RecordingAnalytics analytics;
};

// Runs the tests under a core application without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMergeBankSync)
#include "tst_MergeBankSync.moc"
