/*
 * Runs the generator as a child process, waits for it without a time limit and turns a failed
 * start or a non-zero exit code into an empty path; the tool's output goes to the benchmark's own.
 */
#include "bench/support/GeneratedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace bench {

QString storeFromGenerator(const QString& folder, int transactions) {
    const QString tool =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("support/make_large_database"));
    const QString path = QDir(folder).filePath(QStringLiteral("generated.store"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, {path, QStringLiteral("--transactions"), QString::number(transactions)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return {};
    return path;
}

} // namespace bench
