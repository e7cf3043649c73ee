#pragma once

// Two computers A and B of a sync scenario, each with its own replica of the shared folder, the courier
// between the replicas, and the clock the scenario moves (back when the world ends).

#include "support/SeamGuard.h"
#include "support/SyncCourier.h"

#include "platform/foundation/Clock.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

// Runs a helper that checks as it goes, and returns from the test function when a check failed.
#define CHECKED(statement)                                                                                   \
    statement;                                                                                               \
    if (QTest::currentTestFailed())                                                                          \
    return

namespace test {

inline const QDateTime syncEpoch = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// `Computer` is made from its application folder and its replica of the shared folder.
template <typename Computer> struct SyncWorld {
    SeamGuard seams;
    QTemporaryDir dir;
    Computer a{dir.filePath("A"), dir.filePath("shareA")};
    Computer b{dir.filePath("B"), dir.filePath("shareB")};
    SyncCourier courier{dir.filePath("shareA"), dir.filePath("shareB")};

    SyncWorld() { at(0); }

    // The clock, this many seconds after the scenario's start.
    static void at(qint64 seconds) { Clock::setFixedNow(syncEpoch.addSecs(seconds)); }
};

} // namespace test
