#include "support/AssertionCheck.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {
bool endsInAssertion(const std::function<void()>& body, const QString& message) {
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // No core file: the abort is expected, and writing one is slow.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // The test runner's crash handler would try to print a stack trace of the expected abort.
        std::signal(SIGABRT, SIG_DFL);
        dup2(channel[1], STDERR_FILENO);
        close(channel[0]);
        close(channel[1]);
        body();
        _exit(0);
    }
    close(channel[1]);
    QByteArray output;
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, got);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT && QString::fromUtf8(output).contains(message);
}
} // namespace test
