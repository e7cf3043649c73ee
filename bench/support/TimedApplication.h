#pragma once

#include <QApplication>
#include <QString>

namespace bench {

// The application of a benchmark that watches its own main thread: it times every event it hands out
// from the event loop or from a caller outside any event (a click a benchmark sends), with all that
// event's handler did, nested events and loops included, and keeps the longest since the last reset.
// That longest event is the longest the window could not answer a person.
class TimedApplication : public QApplication {
public:
    struct LongestEvent {
        double seconds = 0;
        // The processor time the main thread used in it: the event's own work, without the waits for the
        // disk and for a processor that a loaded machine adds.
        double processorSeconds = 0;
        // When it began, on the monotonic clock (CLOCK_MONOTONIC, in seconds), to cut a profile to it.
        double began = 0;
        // The receiver's class and the event's type, as "TransactionsTable(MouseButtonPress)".
        QString what;
    };

    TimedApplication(int& argc, char** argv);

    static void resetLongestEvent();
    static LongestEvent longestEvent();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    int depth_ = 0;
    LongestEvent longest_;
};

} // namespace bench
