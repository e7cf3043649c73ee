#pragma once

// Two computers A and B, each with its own replica of the shared folder, and the courier between them.

#include "SyncTestComputer.h"
#include "support/SyncWorld.h"

namespace synctest {

using test::SyncCourier;
inline const QDateTime& epoch = test::syncEpoch;
inline const QString& deviceA = test::syncDeviceA;
inline const QString& deviceB = test::syncDeviceB;
inline const QString& deviceC = test::syncDeviceC;
inline const QString& deviceD = test::syncDeviceD;

struct World : test::SyncWorld<Computer> {
    // A third computer when a scenario asks for one; its replica is kept in step with B's.
    std::unique_ptr<Computer> c;
    std::unique_ptr<SyncCourier> courierC;
    // A fourth, a newcomer whose replica is kept in step with A's.
    std::unique_ptr<Computer> d;
    std::unique_ptr<SyncCourier> courierD;

    World() {
        a.presetDeviceId(deviceA);
        b.presetDeviceId(deviceB);
        a.start();
        b.start();
    }

    Computer& third() {
        if (!c) {
            c = std::make_unique<Computer>(dir.filePath("C"), dir.filePath("shareC"));
            courierC = std::make_unique<SyncCourier>(dir.filePath("shareB"), dir.filePath("shareC"));
            c->presetDeviceId(deviceC);
            c->start();
        }
        return *c;
    }
    Computer& fourth() {
        if (!d) {
            d = std::make_unique<Computer>(dir.filePath("D"), dir.filePath("shareD"));
            courierD = std::make_unique<SyncCourier>(dir.filePath("shareA"), dir.filePath("shareD"));
            d->presetDeviceId(deviceD);
            d->start();
        }
        return *d;
    }
    // Every replica gets everything (B's replica is in the middle, A's between B's and D's).
    void deliver(const SyncCourier::Policy& policy = {}) {
        courier.deliver(policy);
        if (courierC) {
            courierC->deliver(policy);
            courier.deliver(policy);
        }
        if (courierD)
            courierD->deliver(policy);
    }
    QList<Computer*> computers() {
        QList<Computer*> all{&a, &b};
        if (c)
            all.append(c.get());
        if (d)
            all.append(d.get());
        return all;
    }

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
            for (Computer* computer : computers()) {
                deliver();
                if (computer->engine->isAttached())
                    QCOMPARE(describe(computer->merge()), QString("no error"));
            }
        }
        for (Computer* computer : computers())
            QCOMPARE(computer->store->dump(), a.store->dump());
    }

    // The files in one replica of the store's folder, by kind.
    static int countFiles(const QString& share, const QString& folder, const QString& suffix) {
        int count = 0;
        for (const QString& relative :
             SyncCourier::files(share + QStringLiteral("/Tovalinder/stores/MainStore/") + folder))
            count += relative.endsWith(suffix) && !relative.contains(u' ') && !relative.startsWith(u'~');
        return count;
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
