/*
 * Checks the list of series that can be ticked and the selection kept with it, without a window.
 * reload() takes the rows from the categories in the store and the selection from the user
 * defaults, removes what is no series, and writes the result back. Ticking goes through setData
 * with the check-state role and changes the stored list at once. The tests therefore fill the
 * store and the defaults before the reload, and read the defaults as well as the model afterwards.
 */
#include "reports/trends/TrendsSeriesModel.h"

#include "model/CategoryDL.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {
QStringList stored() {
    return UserDefaults::standard().objectForKey(TrendsSeriesModel::kSelectionDefaultsKey).toStringList();
}

// Has to run before reload(), which is where the model reads the selection. It takes any value, so
// that something other than a list can be stored.
void store(const QVariant& value) {
    UserDefaults::standard().setObject(value, TrendsSeriesModel::kSelectionDefaultsKey);
}

// As at the next start of the application: the defaults are read from their file again.
void restart(test::SeamGuard& guard) {
    // Gives the guard its own file again, so that what a model reads next must have been written
    // out and not merely held in memory.
    guard.useDefaultsFile(guard.defaultsFile());
}

QStringList keys(const TrendsSeriesModel& model) {
    QStringList texts;
    for (const TrendsSeriesKey& key : model.selectedKeys())
        texts.append(key.toString());
    return texts;
}
} // namespace

class tst_TrendsSeriesModel : public QObject {
    Q_OBJECT
private slots:
    void init() { guard_.emplace(); }
    void cleanup() { guard_.reset(); }

    void firstUseSelectsBalanceAndStoresIt();
    void theStoredSelectionIsCleanedAndKeptInOrder_data();
    void theStoredSelectionIsCleanedAndKeptInOrder();
    void itemsAndColoursFollowTheCategoryNames();
    void tickingStoresAtOnceAndStopsAtFive();
    void rowsAreAWellFormedModel();

private:
    std::optional<test::SeamGuard> guard_;
};

void tst_TrendsSeriesModel::firstUseSelectsBalanceAndStoresIt() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.save();
    TrendsSeriesModel model(*f.context);
    model.reload();
    QCOMPARE(keys(model), QStringList{"balance"});
    QCOMPARE(model.selectedColorName(TrendsSeriesKey::balance()), QStringLiteral("ColorPaletteBlue"));
    QCOMPARE(stored(), QStringList{"balance"});
    // The one-element list reads back as a list at the next start.
    restart(*guard_);
    TrendsSeriesModel again(*f.context);
    again.reload();
    QCOMPARE(keys(again), QStringList{"balance"});
}

void tst_TrendsSeriesModel::theStoredSelectionIsCleanedAndKeptInOrder_data() {
    QTest::addColumn<QVariant>("storedValue");
    // Input and expectation both use short names, because the cloudIDs exist only once the test
    // has made its categories; it exchanges the names for them then.
    QTest::addColumn<QStringList>("selected");
    // "A".."F" stand for the categories' cloudIDs; "gone" for a category deleted since.
    QTest::newRow("empty stays empty") << QVariant(QStringList()) << QStringList();
    QTest::newRow("order kept") << QVariant(QStringList{"expense", "B", "balance"})
                                << QStringList{"expense", "B", "balance"};
    QTest::newRow("a deleted category is dropped")
        << QVariant(QStringList{"A", "gone", "income"}) << QStringList{"A", "income"};
    QTest::newRow("the header and repeats are no series")
        << QVariant(QStringList{"CategoriesLabel", "income", "income"}) << QStringList{"income"};
    // The limit of five holds for ticking, not for what is already stored, so a longer list isn't
    // cut.
    QTest::newRow("six stored are all shown")
        << QVariant(QStringList{"A", "B", "C", "D", "E", "F"}) << QStringList{"A", "B", "C", "D", "E", "F"};
    // An empty list is a choice and is kept, as in the first row; a value that isn't a list counts
    // as no choice and brings Balance back.
    QTest::newRow("not a list: first use") << QVariant(42) << QStringList{"balance"};
}

void tst_TrendsSeriesModel::theStoredSelectionIsCleanedAndKeptInOrder() {
    QFETCH(QVariant, storedValue);
    QFETCH(QStringList, selected);
    test::FixtureStore f(test::kLedgerCurrencies);
    QHash<QString, QString> cloudIDs{{"gone", "0E7E5D9A-0000-4000-8000-00000000DEAD"}};
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        cloudIDs.insert(QString::fromLatin1(name), f.category(name)->cloudID());
    f.save();
    // Exchanges names for cloudIDs and leaves other texts, such as "income" or "CategoriesLabel",
    // as they are, because value() falls back to the text itself.
    const auto translate = [&](const QStringList& texts) {
        QStringList result;
        for (const QString& text : texts)
            result.append(cloudIDs.value(text, text));
        return result;
    };
    // Only lists are translated; 42 goes in unchanged, to reach the model as the wrong type.
    store(storedValue.typeId() == QMetaType::QStringList ? QVariant(translate(storedValue.toStringList()))
                                                         : storedValue);
    TrendsSeriesModel model(*f.context);
    model.reload();
    QCOMPARE(keys(model), translate(selected));
    // The cleaned selection replaces the stored one during reload(), so dropped entries don't come
    // back: "A", "gone", "income" is stored as "A", "income".
    QCOMPARE(stored(), translate(selected));
    // What was stored back reads the same at the next start.
    restart(*guard_);
    TrendsSeriesModel again(*f.context);
    again.reload();
    QCOMPARE(keys(again), translate(selected));
}

void tst_TrendsSeriesModel::itemsAndColoursFollowTheCategoryNames() {
    test::FixtureStore f(test::kLedgerCurrencies);
    // Sorted by plain comparison: capitals first.
    CategoryDL* rent = f.category("Rent");
    CategoryDL* bills = f.category("Bills");
    CategoryDL* lower = f.category("apples");
    // In plain comparison '<' comes before the letters, so this name leads the categories whatever
    // the order they were made in.
    CategoryDL* tagged = f.category("<b>Food</b> & Co");
    tagged->setEmoji(QStringLiteral("🍔"));
    CategoryDL* car = f.category("Car");
    CategoryDL* zoo = f.category("Zoo");
    f.save();
    TrendsSeriesModel model(*f.context);
    model.reload();
    // Three fixed series, the header, then the categories. Positions count from 0, which puts the
    // first category at 4 and "apples" at 9.
    QCOMPARE(model.allItems(), QStringList({"balance", "income", "expense", "CategoriesLabel",
                                            tagged->cloudID(), bills->cloudID(), car->cloudID(),
                                            rent->cloudID(), zoo->cloudID(), lower->cloudID()}));
    const auto colour = [&](const CategoryDL* category) {
        return model.colorForItem(TrendsSeriesKey::category(category->cloudID()));
    };
    // Position 4 (the first category) is purple, then yellow, pink, teal, orange, and purple again.
    QCOMPARE(colour(tagged), QStringLiteral("ColorPalettePurple"));
    QCOMPARE(colour(bills), QStringLiteral("ColorPaletteYellow"));
    QCOMPARE(colour(car), QStringLiteral("ColorPalettePink"));
    QCOMPARE(colour(rent), QStringLiteral("ColorPaletteTeal"));
    QCOMPARE(colour(zoo), QStringLiteral("ColorPaletteOrange"));
    // Five colours are used in turn by position: (9 - 4) % 5 = 0, so the sixth category has the
    // colour of the first.
    QCOMPARE(colour(lower), QStringLiteral("ColorPalettePurple"));
    QCOMPARE(model.colorForItem(TrendsSeriesKey::income()), QStringLiteral("ColorPaletteGreen"));
    QCOMPARE(model.colorForItem(TrendsSeriesKey::expense()), QStringLiteral("ColorPaletteRed"));
    QCOMPARE(model.colorForItem(TrendsSeriesKey::category(QStringLiteral("unknown"))),
             QStringLiteral("ColorPaletteYellow"));
    // Titles are the name as typed, without the emoji and with no markup made of it.
    QCOMPARE(model.titleForItem(TrendsSeriesKey::category(tagged->cloudID())),
             QStringLiteral("<b>Food</b> & Co"));
    QCOMPARE(model.titleForItem(TrendsSeriesKey::balance()), QStringLiteral("Balance"));

    // A rename before it moves a category's colour at the next reload.
    bills->setName(QStringLiteral("Travel"));
    f.save();
    // "Travel" sorts after "Rent", so Car moves from position 6 to 5 and takes over the yellow
    // that the renamed category had.
    model.reload();
    QCOMPARE(colour(car), QStringLiteral("ColorPaletteYellow"));
}

void tst_TrendsSeriesModel::tickingStoresAtOnceAndStopsAtFive() {
    test::FixtureStore f(test::kLedgerCurrencies);
    QList<CategoryDL*> categories;
    for (const char* name : {"A", "B", "C", "D", "E"})
        categories.append(f.category(name));
    f.save();
    // Three of five places are taken, so two categories can be ticked before the limit is reached.
    store(QStringList{"balance", "income", "expense"});
    TrendsSeriesModel model(*f.context);
    model.reload();
    // Connected after reload(), so the counts hold only the ticks made below.
    QSignalSpy selected(&model, &TrendsSeriesModel::seriesSelected);
    QSignalSpy deselected(&model, &TrendsSeriesModel::seriesDeselected);
    // A series' position in allItems() is also its row, so the first category is row 4.
    const auto rowOf = [&](const CategoryDL* category) {
        return model.index(int(model.allItems().indexOf(category->cloudID())));
    };

    QVERIFY(model.setData(rowOf(categories[0]), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.setData(rowOf(categories[1]), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(selected.size(), 2);
    QCOMPARE(stored().size(), 5);
    QCOMPARE(rowOf(categories[1]).data(TrendsSeriesModel::ColorNameRole).toString(),
             model.colorForItem(TrendsSeriesKey::category(categories[1]->cloudID())));

    // A sixth is refused: the row stays unticked and nothing is stored.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model.setData(rowOf(categories[2]), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(rowOf(categories[2]).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(changed.size(), 1); // the view draws it unticked again
    QCOMPARE(selected.size(), 2);
    QCOMPARE(stored().size(), 5);

    // Unticking removes it from the stored list at once, and a freed place can be taken.
    QVERIFY(model.setData(model.index(1), Qt::Unchecked, Qt::CheckStateRole)); // income
    QCOMPARE(deselected.size(), 1);
    // The others close up and keep their order. The series ticked next goes to the end of the
    // list, not to the place that income had.
    QCOMPARE(stored(),
             QStringList({"balance", "expense", categories[0]->cloudID(), categories[1]->cloudID()}));
    QVERIFY(model.setData(rowOf(categories[2]), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(stored().last(), categories[2]->cloudID());
    // The header row is no series.
    QVERIFY(!model.setData(model.index(3), Qt::Checked, Qt::CheckStateRole));
}

void tst_TrendsSeriesModel::rowsAreAWellFormedModel() {
    test::FixtureStore f(test::kLedgerCurrencies);
    f.category("Food");
    f.save();
    TrendsSeriesModel model(*f.context);
    // Attached before reload(), so the signals sent while the list is filled are checked too. In
    // this mode a broken rule fails the test instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload();
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(3).data().toString(), QStringLiteral("Categories"));
    QVERIFY(model.index(3).data(TrendsSeriesModel::IsHeaderRole).toBool());
    QVERIFY(!(model.flags(model.index(3)) & Qt::ItemIsUserCheckable));
    QCOMPARE(model.index(0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    model.setData(model.index(4), Qt::Checked, Qt::CheckStateRole);
    // The second reload() reads the selection from the defaults again, so Food stays ticked only
    // because the tick was stored at once.
    model.reload();
    QCOMPARE(model.index(4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

QTEST_GUILESS_MAIN(tst_TrendsSeriesModel)
#include "tst_TrendsSeriesModel.moc"
