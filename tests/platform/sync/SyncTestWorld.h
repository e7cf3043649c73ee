#pragma once

// Two computers A and B, each with its own replica of the shared folder, and the courier between them.

#include "SyncCourier.h"
#include "SyncTestComputer.h"
#include "platform/foundation/Clock.h"
#include "support/SeamGuard.h"

#include <QTemporaryDir>
#include <QTest>

namespace synctest {

#define CHECKED(statement)                                                                                   \
    statement;                                                                                               \
    if (QTest::currentTestFailed())                                                                          \
    return

inline const QDateTime epoch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

struct World {
    test::SeamGuard seams; // the clock the scenario moves, back when the world ends
    QTemporaryDir dir;
    Computer a{dir.filePath("A"), dir.filePath("shareA")};
    Computer b{dir.filePath("B"), dir.filePath("shareB")};
    SyncCourier courier{dir.filePath("shareA"), dir.filePath("shareB")};

    World() {
        at(0);
        a.start();
        b.start();
    }

    static void at(int seconds) { Clock::setFixedNow(epoch.addSecs(seconds)); }

    // A makes the cloud copy; B joins it (its unused default categories go first).
    void bothJoin(const std::function<void()>& beforeBJoins = {}) {
        at(1);
        QVERIFY(a.seed("DB-A"));
        QCOMPARE(describe(a.attach()), QString("no error"));
        QCOMPARE(describe(a.merge()), QString("no error"));
        courier.deliver();
        at(2);
        QVERIFY(b.seed("DB-B"));
        if (beforeBJoins) {
            CHECKED(beforeBJoins());
        }
        QVERIFY(b.deleteUnusedDefaultCategories());
        QCOMPARE(describe(b.attach()), QString("no error"));
        QCOMPARE(describe(b.merge()), QString("no error"));
        courier.deliver();
        QCOMPARE(describe(a.merge()), QString("no error"));
        courier.deliver();
    }

    void settle() {
        for (int round = 0; round < 2; ++round) {
            courier.deliver();
            QCOMPARE(describe(a.merge()), QString("no error"));
            courier.deliver();
            QCOMPARE(describe(b.merge()), QString("no error"));
        }
        QCOMPARE(a.store->dump(), b.store->dump());
    }

    QString categoryNamed(Computer& computer, const QString& name) {
        for (const auto& [id, values] : computer.store->objects("Category"))
            if (values.value("name").toString() == name)
                return id;
        return {};
    }
};

inline QJsonObject transaction(const QString& amount, const QString& payee, const QString& category = {}) {
    return {{"amount", amount},
            {"payee", payee},
            {"date", "2026-03-01"},
            {"category", category.isEmpty() ? QJsonValue() : QJsonValue(category)}};
}

} // namespace synctest
