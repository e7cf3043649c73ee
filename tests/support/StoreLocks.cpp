#include "support/StoreLocks.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace test {

namespace {
// Where SQLite's unix files take a reader's lock: the bytes after the pending and reserved bytes.
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;
} // namespace

StoreLocks::StoreLocks(const QString& storePath)
    : descriptor_(::open(QFile::encodeName(storePath).constData(), O_RDONLY | O_CLOEXEC)) {}

StoreLocks::~StoreLocks() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool StoreLocks::readLockHeld() const {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    lock.l_pid = 0;
    return descriptor_ >= 0 && ::fcntl(descriptor_, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

} // namespace test
