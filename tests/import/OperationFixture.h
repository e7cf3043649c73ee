/*
 * Runs an import operation inside a test and gathers what its signals report into one value. A
 * test writes its input file, builds an operation and passes it to run, which also merges a
 * successful save into the fixture's context. Results can then be checked in two places: the
 * stored counts read through a fresh context, while accountNamed searches the fixture's own.
 */
#pragma once

#include "import/ImportOperation.h"
#include "import/MergeFixture.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"

#include <QCoreApplication>
#include <QFile>

namespace test {

// What one run reported.
struct Outcome {
    // An optional left empty means that its signal did not arrive during the run.
    std::optional<ImportOperationResult> finished;
    std::optional<ImportException> failed;
    std::optional<QString> saveFailed;
    // Pairs of value and maximum, in the order they were reported.
    QList<std::pair<qint64, qint64>> progress;
    QStringList labels;
};

struct OperationFixture : test::MergeFixture {
    // Returns the full path for the operation to read. A short write stops the test program, so no
    // test goes on with a truncated file.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString file = seams.filePath(name);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("the test file could not be written");
        return file;
    }
    // Runs the operation on this thread, then delivers what it posted and takes its save in.
    Outcome run(ImportOperation& operation) {
        // The connections must be made before import() is called, or signals emitted while it runs
        // would be lost.
        Outcome outcome;
        QObject::connect(&operation, &ImportOperation::finished,
                         [&](const ImportOperationResult& result) { outcome.finished = result; });
        QObject::connect(&operation, &ImportOperation::failed,
                         [&](const ImportException& exception) { outcome.failed = exception; });
        QObject::connect(&operation, &ImportOperation::saveFailed,
                         [&](const QString& message) { outcome.saveFailed = message; });
        QObject::connect(&operation, &ImportOperation::progressChanged, [&](qint64 value, qint64 maximum) {
            outcome.progress.append({value, maximum});
        });
        QObject::connect(&operation, &ImportOperation::progressLabelChanged,
                         [&](const QString& label) { outcome.labels.append(label); });
        operation.import();
        // Events still queued are handled here, before outcome.finished is examined for the merge.
        QCoreApplication::processEvents();
        if (outcome.finished && outcome.finished->notification)
            context->mergeChangesFromSave(*outcome.finished->notification);
        return outcome;
    }
    // A new context counts what was saved, leaving out unsaved changes in the fixture's context.
    qint64 storedTransactions() const { return Transaction::countInContext(*freshContext()); }
    qint64 storedAccounts() const { return Account::countInContext(*freshContext()); }
    qint64 storedCategories() const { return CategoryDL::countInContext(*freshContext()); }
    // Gives the first account with exactly this name, or null when there is none.
    Account* accountNamed(const QString& name) const {
        for (Account* candidate : Account::allInContext(*context))
            if (candidate->name() == name)
                return candidate;
        return nullptr;
    }
};

} // namespace test
