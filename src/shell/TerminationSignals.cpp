/*
 * Carries each signal's number as one byte through a pipe to a socket notifier, which emits it
 * from the event loop. The pipe and the former handlers are file-level variables because a signal
 * handler is given no object to work on.
 */
#include "shell/TerminationSignals.h"

#include "platform/foundation/Assert.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A negative read end means no watcher exists; the constructor checks it and the destructor
// restores it.
int pipeEnds[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

void onSignal(int signalNumber) {
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Only async-signal-safe calls here; a full pipe drops the request, and one is enough.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    DL_ASSERT(pipeEnds[0] < 0, "one watcher of the termination signals per process");
    // Non-blocking, so that the handler never waits on a full pipe and the read loop below ends
    // once the pipe is empty.
    const int made = ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK);
    DL_ASSERT(made == 0, "cannot make the signal pipe");
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(pipeEnds[0], &number, 1) == 1)
            emit terminationRequested(number);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls that can be restarted resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // Deleted before the pipe is closed, so it never watches a closed descriptor.
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}
