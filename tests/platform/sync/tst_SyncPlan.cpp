// The order a merge applies the shared folder's files in, decided from the files' headers and what the
// store applied, with no folder and no store: causal delivery, baselines standing in for the files
// before them, compactions for files gone, and files still arriving or refused stopping their device.

#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"
#include "platform/sync/SyncPlan.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {
// Devices are single letters; "O" is this computer.
const QString own = QStringLiteral("O");

// "A:1 B:2": the last sequence of each device.
QMap<QString, int64_t> sequencesOf(const QString& text) {
    QMap<QString, int64_t> result;
    for (const QString& item : text.split(QRegularExpression("[ ,]"), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u':');
        result.insert(parts[0], parts[1].toLongLong());
    }
    return result;
}

ChangeFileReading::Status statusOf(QChar mark) {
    switch (mark.unicode()) {
    case '~':
        return ChangeFileReading::Status::Incomplete;
    case '^':
        return ChangeFileReading::Status::NewerVersion;
    case '!':
        return ChangeFileReading::Status::Damaged;
    default:
        return ChangeFileReading::Status::Ready;
    }
}

QString changePath(const QString& device, int64_t sequence) {
    return QStringLiteral("/share/changes/%1/%2").arg(device, SyncNames::changeFileName(sequence));
}
QString baselinePath(const QString& device, int64_t sequence) {
    return QStringLiteral("/share/baselines/") + SyncNames::baselineFileName(device, sequence);
}

// The folder, one file a word: "A:2" A's change file 2, "A@1" A's baseline 1; then "<B:1,C:4" what it
// depends on; "{A:3,C:5}" what a compaction's baseline covers; a mark for a header that is not Ready
// ("~" incomplete, "!" damaged, "^" newer format); "#~" or "#!" for a body found unusable.
SyncPlan::Input inputOf(const QString& folder, const QString& applied, int64_t ownHighest, int retries) {
    static const QRegularExpression word(
        R"(^([A-Z])([:@])(\d+)(?:<([A-Z:0-9,]*))?(?:\{([A-Z:0-9,]*)\})?([~!^])?(?:#([~!]))?$)");
    SyncPlan::Input input;
    input.ownDevice = own;
    input.ownHighest = ownHighest;
    input.applied = sequencesOf(applied);
    input.maxIncompleteRetries = 5;
    for (const QString& item : folder.split(u' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = word.match(item);
        if (!match.hasMatch())
            qFatal("a word of the folder cannot be read: %s", qPrintable(item));
        const QString device = match.captured(1);
        const bool baseline = match.captured(2) == u'@';
        const int64_t sequence = match.captured(3).toLongLong();
        SyncPlan::FolderFile file{
            device, sequence, baseline ? baselinePath(device, sequence) : changePath(device, sequence), {}};
        file.header.status = statusOf(match.captured(6).isEmpty() ? QChar() : match.captured(6).at(0));
        file.header.problem = QStringLiteral("as the test wrote it");
        file.header.header.kind =
            baseline ? ChangeFileHeader::Kind::Baseline : ChangeFileHeader::Kind::Changes;
        file.header.header.device = device;
        file.header.header.sequence = sequence;
        file.header.header.dependencies = sequencesOf(match.captured(4));
        file.header.header.covers = sequencesOf(match.captured(5));
        if (!match.captured(7).isEmpty()) {
            ChangeFileReading body;
            body.status = statusOf(match.captured(7).at(0));
            body.problem = QStringLiteral("its checksum is wrong");
            input.unusableBodies.insert(file.path, body);
        }
        // Every file has been waited for `retries` merges already.
        const QString name = QFileInfo(file.path).fileName();
        if (retries > 0) {
            input.incompleteRetries.insert(name, retries);
            input.incompleteRetries.insert(device + u'/' + name, retries);
        }
        (baseline ? input.baselines : input.changeFiles).append(file);
    }
    return input;
}

// "A:1 A@2 C@5* C@5-": the planned files in order; "*" a compaction's baseline, "-" a slot skipped.
QString describe(const SyncPlan& plan) {
    QStringList words;
    for (const SyncPlan::File& file : plan.ready) {
        QString word = file.device + (file.kind == ChangeFileHeader::Kind::Baseline ? u'@' : u':') +
                       QString::number(file.sequence);
        if (file.use == SyncPlan::File::Use::Compaction)
            word += u'*';
        else if (file.use == SyncPlan::File::Use::Skip)
            word += u'-';
        words.append(word);
    }
    return words.join(u' ');
}
} // namespace

class tst_SyncPlan : public QObject {
    Q_OBJECT
private slots:
    void decidesWhatToApply_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<int>("ownHighest");
        QTest::addColumn<int>("retries"); // merges that waited for each file already (5 are allowed)
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("problem"); // the error code reported, 0 for none
        QTest::addColumn<bool>("incomplete");
        QTest::addColumn<bool>("forced");

        QTest::newRow("an empty folder: nothing to do") << ""
                                                        << "" << 0 << 0 << "" << 0 << false << false;
        QTest::newRow("everything applied already") << "A:1 A:2 O:1"
                                                    << "A:2 O:1" << 1 << 0 << "" << 0 << false << false;
        QTest::newRow("this computer's own files are never applied again")
            << "O:1 O:2"
            << "O:2" << 2 << 0 << "" << 0 << false << false;
        QTest::newRow("a device's files in sequence order")
            << "A:3 A:1 A:2"
            << "" << 0 << 0 << "A:1 A:2 A:3" << 0 << false << false;
        QTest::newRow("only the files past what was applied")
            << "A:1 A:2 A:3"
            << "A:1" << 0 << 0 << "A:2 A:3" << 0 << false << false;
        QTest::newRow("a file waits for the file it depends on")
            << "B:1<A:2 A:1 A:2"
            << "" << 0 << 0 << "A:1 A:2 B:1" << 0 << false << false;
        QTest::newRow("the second file before the first: nothing applied early")
            << "B:2"
            << "B:0" << 0 << 0 << "" << 0 << false << false;
        QTest::newRow("a gap stops the device there") << "A:1 A:3"
                                                      << "" << 0 << 0 << "A:1" << 0 << false << false;
        QTest::newRow("a dependency not arrived: merge again") << "B:1<A:2 A:1"
                                                               << "" << 0 << 0 << "A:1" << 0 << true << false;
        QTest::newRow("a dependency that never arrives is reported")
            << "B:1<A:2 A:1"
            << "" << 0 << 5 << "A:1" << SyncErrorCode::IncompleteFile << false << false;
        QTest::newRow("a half-written file: merge again; nothing after it")
            << "A:1 A:2~ A:3 B:1<A:2"
            << "" << 0 << 0 << "A:1" << 0 << true << false;
        QTest::newRow("a file that stays half-written is reported")
            << "A:1 A:2~"
            << "" << 0 << 5 << "A:1" << SyncErrorCode::IncompleteFile << false << false;
        QTest::newRow("a damaged header stops its device only")
            << "A:1! A:2 B:1"
            << "" << 0 << 0 << "B:1" << SyncErrorCode::DamagedFile << false << false;
        QTest::newRow("a file of a newer format is refused")
            << "A:1^ B:1"
            << "" << 0 << 0 << "B:1" << SyncErrorCode::NewerVersion << false << false;
        QTest::newRow("a body that fails its check stops its device and what depends on it")
            << "A:1 A:2#! A:3 B:1<A:2 C:1"
            << "" << 0 << 0 << "A:1 C:1" << SyncErrorCode::DamagedFile << true << false;
        QTest::newRow("a body still arriving: merge again") << "A:1#~ B:1"
                                                            << "" << 0 << 0 << "B:1" << 0 << true << false;
        QTest::newRow("a baseline stands in for the files before it")
            << "A@1 A:2 A:3"
            << "" << 0 << 0 << "A@1 A:2 A:3" << 0 << false << false;
        QTest::newRow("the newest baseline not applied goes first")
            << "A@1 A:2 A@3 A:4"
            << "" << 0 << 0 << "A@3 A:4" << 0 << false << false;
        QTest::newRow("a baseline whose dependencies are missing leaves the way to an older one")
            << "A@1 A:2 A@3<B:1 B:1<A:2"
            << "" << 0 << 0 << "A@1 A:2 B:1 A@3" << 0 << false << false;
        QTest::newRow("a damaged baseline is refused")
            << "A@1! A:2"
            << "" << 0 << 0 << "" << SyncErrorCode::DamagedFile << false << false;
        QTest::newRow("a newcomer starts from a compaction when the files it covers are gone")
            << "C@5{A:3,C:5} A:4 C:6"
            << "" << 0 << 0 << "C@5* A:4 C:6" << 0 << false << false;
        QTest::newRow("a computer that holds the files skips the compaction's slot")
            << "C@5{A:3,C:5} C:4 C:6"
            << "A:3 C:3" << 0 << 0 << "C:4 C@5- C:6" << 0 << false << false;
        QTest::newRow("the compaction that holds the most goes first")
            << "C@5{A:3,C:5} C@8{A:6,C:8} A:7"
            << "" << 0 << 0 << "C@8* A:7" << 0 << false << false;
        QTest::newRow("a compaction found unusable is refused")
            << "C@5{A:3,C:5}#! A:4"
            << "" << 0 << 0 << "" << SyncErrorCode::DamagedFile << false << false;
        QTest::newRow("a file that depends on more of this computer's log than it wrote")
            << "A:1<O:7"
            << "O:5" << 5 << 0 << "" << 0 << false << true;
    }
    void decidesWhatToApply() {
        QFETCH(QString, folder);
        QFETCH(QString, applied);
        QFETCH(int, ownHighest);
        QFETCH(int, retries);
        QFETCH(QString, expected);
        QFETCH(int, problem);
        QFETCH(bool, incomplete);
        QFETCH(bool, forced);

        SyncPlan::Input input = inputOf(folder, applied, ownHighest, retries);
        const SyncPlan plan = SyncPlan::make(input);
        QCOMPARE(describe(plan), expected);
        QCOMPARE(plan.problem ? plan.problem->code : 0, problem);
        QCOMPARE(plan.incomplete, incomplete);
        QCOMPARE(plan.forcedDetach.has_value(), forced);
        if (plan.problem)
            QVERIFY2(plan.problem->localizedDescription.contains(u".chg") ||
                         plan.problem->localizedDescription.contains(u".base"),
                     qPrintable(plan.problem->localizedDescription));

        // The folder lists its files in no particular order: the plan is the same in any.
        std::reverse(input.changeFiles.begin(), input.changeFiles.end());
        std::reverse(input.baselines.begin(), input.baselines.end());
        QCOMPARE(describe(SyncPlan::make(input)), expected);
    }

    // A merge that finds a file incomplete counts one more wait for it; once the file is taken, its
    // count goes, so a file that arrives late is never reported for the waits before.
    void countsWaitsAndForgetsThemOnceTaken() {
        SyncPlan::Input input = inputOf("A:1 A:2~", "", 0, 0);
        SyncPlan plan = SyncPlan::make(input);
        QCOMPARE(plan.incompleteRetries.value(SyncNames::changeFileName(2)), 1);

        input = inputOf("A:1 B:1<A:2", "", 0, 0);
        plan = SyncPlan::make(input);
        QCOMPARE(plan.incompleteRetries.value(QStringLiteral("B/") + SyncNames::changeFileName(1)), 1);

        input = inputOf("A:1 A:2 B:1<A:2", "", 0, 3);
        plan = SyncPlan::make(input);
        QCOMPARE(describe(plan), QStringLiteral("A:1 A:2 B:1"));
        QVERIFY2(plan.incompleteRetries.isEmpty(), qPrintable(plan.incompleteRetries.keys().join(", ")));
        // The input is left as it was: a plan made again starts from the same counts.
        QCOMPARE(input.incompleteRetries.value(SyncNames::changeFileName(2)), 3);
    }
};

QTEST_GUILESS_MAIN(tst_SyncPlan)
#include "tst_SyncPlan.moc"
