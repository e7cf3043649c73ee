#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as requests to quit: the handler only writes the signal's number into a pipe, and the
// main thread reads it from its event loop and asks the application to quit, so that a signal takes the
// same road as the Quit command. One watcher per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override; // the signals' default handling comes back

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};
