// What the main context keeps of each save stays bounded: over 10,000 saves of one change each, as the
// central save makes them, its undo actions stop growing at its undo levels, and the heap in use stays
// where it was once those levels were filled.

#include "support/FixtureStore.h"
#include "support/TestSupport.h"

#include "model/Account.h"
#include "model/Transaction.h"
#include "platform/data/ChangeFeed.h"

#include <QtTest>

#include <malloc.h>
#include <sqlite3.h>

namespace {
qint64 heapInUse() {
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}
} // namespace

class tst_SaveFootprint : public QObject {
    Q_OBJECT
private slots:
    void manySavesLeaveTheContextsFootprintFlat() {
        test::FixtureStore fixture;
        Account* account = fixture.account(QStringLiteral("Checking"));
        Transaction* edited =
            fixture.transaction(account, Date::dateWithYear_DL(2024, 3, 1), QStringLiteral("-5"));
        QVERIFY(fixture.save());
        ObjectContext& context = *fixture.context;
        // What is measured is memory: the disk is not waited for.
        sqlite3_exec(context.connection(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        const auto saveOneChange = [&](int i) {
            edited->setTitle(QStringLiteral("Edit %1").arg(i));
            edited->setNotes(QStringLiteral("note %1").arg(i % 7));
            QVERIFY(context.save());
        };
        const int levels = int(UndoManager::kLevelsOfUndo);
        for (int i = 0; i < 2 * levels; ++i)
            saveOneChange(i);
        const qint64 heapWhenFull = heapInUse();
        for (int i = 0; i < 10000; ++i)
            saveOneChange(i);
        // Unbounded, every save would keep its undo actions: hundreds of bytes each.
        const qint64 growth = heapInUse() - heapWhenFull;
        QVERIFY2(growth < 10000 * 10, qPrintable(QStringLiteral("%1 bytes more").arg(growth)));

        // The newest change is still undone whole.
        context.undo();
        QCOMPARE(edited->title(), QStringLiteral("Edit 9998"));
        QCOMPARE(edited->notes(), QStringLiteral("note %1").arg(9998 % 7));
        // Only the newest levels are kept.
        int undone = 1;
        while (context.canUndo()) {
            context.undo();
            ++undone;
        }
        QCOMPARE(undone, levels);
        QCOMPARE(edited->title(), QStringLiteral("Edit %1").arg(9999 - levels));
    }
};

QTEST_GUILESS_MAIN(tst_SaveFootprint)
#include "tst_SaveFootprint.moc"
