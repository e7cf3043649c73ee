#include "store/SingleCopyGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Whether `path` still names the file open as `fd`: a copy that replaced an unreadable file between our
// open and our lock holds a lock on another file.
bool namesOpenFile(const QByteArray& path, int fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Whether any process holds a lock on the file at `path`, from the system's table of locks: the one way
// to ask about a file this process cannot open.
bool someoneLocks(const QByteArray& path) {
    struct stat named {};
    if (::stat(path.constData(), &named) != 0)
        return false;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return true; // cannot tell, so it may be held
    const QByteArray file = QByteArray::number(major(named.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(named.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(named.st_ino));
    // Lines read "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF".
    for (const QByteArray& line : table.readAll().split('\n'))
        if (line.simplified().split(' ').contains(file))
            return true;
    return false;
}

} // namespace

SingleCopyGuard::SingleCopyGuard(QString lockPath) : lockPath_(std::move(lockPath)) {}

SingleCopyGuard::~SingleCopyGuard() {
    release();
}

bool SingleCopyGuard::acquire() {
    if (isHeld())
        return true;
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    const QByteArray path = QFile::encodeName(lockPath_);
    // A few rounds cover a file replaced by another starting copy while this one looked.
    for (int round = 0; round < 4; ++round) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            // A file this process may not open (left by a run as another user, or a link put in its
            // place) is replaced, unless some process holds a lock on it.
            if ((errno != EACCES && errno != ELOOP) || someoneLocks(path))
                return false;
            if (::unlink(path.constData()) != 0 && errno != ENOENT)
                return false;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a live process holds it
            return false;
        }
        if (!namesOpenFile(path, fd)) {
            ::close(fd);
            continue;
        }
        // The pid is for a person who looks; a failed write changes nothing about the lock.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
        }
        fd_ = fd;
        return true;
    }
    return false;
}

void SingleCopyGuard::release() {
    if (fd_ < 0)
        return;
    // The file goes while it is still locked. A copy that opened it a moment before locks a file no
    // name leads to any more, sees that and starts again on a new one.
    const QByteArray path = QFile::encodeName(lockPath_);
    if (namesOpenFile(path, fd_))
        ::unlink(path.constData());
    ::close(fd_);
    fd_ = -1;
}
