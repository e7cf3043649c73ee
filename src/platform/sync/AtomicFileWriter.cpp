/*
 * Each write goes through the overload that takes a producer; the one taking bytes hands over a
 * producer of a single piece. The order is fixed: make the folder, fill a temporary neighbour,
 * flush it, switch the name, flush the folder. Before the switch nothing has touched the target,
 * so a failure up to there leaves an old file as it was.
 */
#include "platform/sync/AtomicFileWriter.h"

#include "platform/sync/SyncError.h"
#include "platform/sync/SyncNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Error failure(const QString& path, const QString& what) {
    return syncError(SyncErrorCode::FileFailure, QStringLiteral("Could not write %1: %2").arg(path, what));
}

// A rename or link is an entry in the folder, which has to reach the disk as well. The file is in
// place by then, so a failure here changes no result.
void flushFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

bool AtomicFileWriter::makePrivateFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    // The recursion ends here when the name is taken by something else, is a link to nowhere, or
    // is the root.
    if (info.exists() || info.isSymLink() || info.isRoot())
        return false;
    if (!makePrivateFolder(info.absolutePath()))
        return false;
    // mkdir fails when another process makes the folder first; the second look counts that as
    // success.
    return ::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0700) == 0 ||
           QFileInfo(folder).isDir();
}

std::optional<Error> AtomicFileWriter::write(const QString& path, const QByteArray& bytes,
                                             Existing existing) {
    return write(
        path, [&](const PieceWriter& piece) { return piece(bytes.constData(), bytes.size()); }, existing);
}

std::optional<Error> AtomicFileWriter::write(const QString& path,
                                             const std::function<bool(const PieceWriter&)>& produce,
                                             Existing existing) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!makePrivateFolder(folder))
        return failure(path, QStringLiteral("the folder cannot be made"));
    // Staying in the target's folder keeps rename and link within one file system, which both
    // need.
    const QString temporary =
        folder + QStringLiteral("/.%1.%2.tmp").arg(target.fileName(), SyncNames::newUuid());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure(path, QString::fromLocal8Bit(std::strerror(errno)));
    QString reason;
    const PieceWriter piece = [&](const char* data, qint64 size) {
        qint64 written = 0;
        while (written < size) {
            // A write may take only part: of 100 bytes, 60 may go now and 40 on the next turn.
            const ssize_t n = ::write(fd, data + written, size_t(size - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                reason = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            written += n;
        }
        return true;
    };
    if (!produce(piece)) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        // An empty reason means the producer gave up without a failed write.
        return failure(path, reason.isEmpty() ? QStringLiteral("its content could not be made") : reason);
    }
    // Flushed before the switch, so the final name cannot lead to bytes still missing from the
    // disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temporaryName.constData());
        return failure(path, QStringLiteral("flushing failed"));
    }
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    int renamed = 0;
    if (existing == Existing::Replace) {
        renamed = ::rename(temporaryName.constData(), finalName.constData());
    } else {
        // link() fails when the name exists, so an immutable file can never be replaced.
        renamed = ::link(temporaryName.constData(), finalName.constData());
        if (renamed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
            // Some shared file systems have no hard links: check, then rename.
            if (QFileInfo::exists(target.absoluteFilePath())) {
                errno = EEXIST;
            } else {
                renamed = ::rename(temporaryName.constData(), finalName.constData());
            }
        }
        ::unlink(temporaryName.constData());
    }
    if (renamed != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporaryName.constData());
        return failure(path, why);
    }
    flushFolder(folder);
    return std::nullopt;
}
