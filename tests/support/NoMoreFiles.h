#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace test {

// While it lives, this process opens no further file: the limit of open files is lowered to the lowest
// free descriptor, so that every open fails with EMFILE while the files already open keep working. Unlike
// a file mode, this holds for root too.
class NoMoreFiles {
public:
    NoMoreFiles() {
        ::getrlimit(RLIMIT_NOFILE, &before_);
        const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowestFree >= 0)
            ::close(lowestFree);
        rlimit lowered = before_;
        lowered.rlim_cur = rlim_t(lowestFree < 0 ? 0 : lowestFree);
        active_ = lowestFree >= 0 && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~NoMoreFiles() { lift(); }
    NoMoreFiles(const NoMoreFiles&) = delete;
    NoMoreFiles& operator=(const NoMoreFiles&) = delete;

    // The sanitizers check memory through a pipe of their own; without a descriptor to make it, they report
    // sound objects as broken. Their build leaves the tests that need no more files out.
    static constexpr bool worksInThisBuild() {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#else
        return true;
#endif
    }

    bool active() const {
        return active_;
    }
    void lift() {
        if (active_)
            ::setrlimit(RLIMIT_NOFILE, &before_);
        active_ = false;
    }

private:
    rlimit before_{};
    bool active_ = false;
};

} // namespace test
