/*
 * Checks which data changes count as affecting the trends series, by putting a change of one
 * entity into a ChangeSet and asking TrendsController::affectsSeries. The table crosses twelve
 * entity names with three kinds of change, 36 rows in all. The question is put to the class
 * itself, so no controller is created.
 */
#include "reports/trends/TrendsController.h"

#include <QTest>

class tst_TrendsController : public QObject {
    Q_OBJECT
private slots:
    void onlyChangesOfWhatTheSeriesReadReload_data();
    void onlyChangesOfWhatTheSeriesReadReload();
};

void tst_TrendsController::onlyChangesOfWhatTheSeriesReadReload_data() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reloads");
    // The answer depends on the entity and not on the kind of change, so one flag serves three
    // rows.
    const QList<std::tuple<const char*, bool>> entities{
        {"Transaction", true},      {"Split", true},
        {"SplitSet", true},         {"Account", true},
        {"Category", true},         {"Currency", true},
        {"Global", true},           {"Budget", false},
        {"CategoryLimit", false},   {"ScheduledItem", false},
        {"TransferSetting", false}, {"PayeeRenameRule", false}};
    for (const auto& [entity, reloads] : entities)
        for (const char* change : {"inserted", "updated", "deleted"})
            QTest::addRow("%s %s", entity, change) << entity << change << reloads;
}

void tst_TrendsController::onlyChangesOfWhatTheSeriesReadReload() {
    QFETCH(QString, entity);
    QFETCH(QString, change);
    QFETCH(bool, reloads);
    const ObjectID id(QStringLiteral("STORE"), entity, 7);
    // Its number differs from the 7 above, so in the "Budget updated" row the two entries stay
    // separate objects.
    const ObjectID budget(QStringLiteral("STORE"), QStringLiteral("Budget"), 1);
    ChangeSet changes;
    changes.updated.insert(budget, {QStringLiteral("name")}); // beside it, a change that reads nothing
    if (change == "inserted")
        changes.inserted.insert(id);
    else if (change == "updated")
        changes.updated.insert(id, {QStringLiteral("amount")});
    else
        changes.deleted.insert(id);
    QCOMPARE(TrendsController::affectsSeries(changes), reloads);
    QVERIFY(!TrendsController::affectsSeries(ChangeSet()));
}

QTEST_GUILESS_MAIN(tst_TrendsController)
#include "tst_TrendsController.moc"
