#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class DesktopAppearance;
class DesktopColorScheme;
class SingleInstance;
class TerminationSignals;
class WelcomeController;

// What the executable does between process start and its event loop. A launch while another copy runs on
// the same data hands its addresses over to that copy, which comes forward, and ends. Otherwise this copy
// becomes the running one: it answers later launches, takes SIGTERM, SIGINT and the end of the desktop
// session as the Quit command, and runs start-up from the event loop, then hands its own addresses to it.
//
// The command line is read only for "ducatel3:" addresses; nothing on it names a file or a database.
class Launcher : public QObject {
    Q_OBJECT
public:
    // The "ducatel3:" addresses among the arguments (the program's own path first, as Qt gives them).
    static QStringList addressesIn(const QStringList& arguments);
    // "--help" or "-h" among the arguments: the usage is printed and the program ends before any window.
    static bool asksForHelp(int argc, const char* const* argv);
    static QString usage(const QString& programName);

    // An empty socket path means the one of the application's folder.
    explicit Launcher(const QStringList& arguments, QString socketPath = QString(),
                      QObject* parent = nullptr);
    ~Launcher() override;

    // True when a running copy took this launch over; the process should then end.
    bool handOverToRunningCopy();
    // Becomes the running copy; start-up runs once the event loop does.
    void start();

private:
    void quit();

    QStringList addresses_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<TerminationSignals> signals_;
    std::unique_ptr<WelcomeController> welcome_;
    std::unique_ptr<DesktopColorScheme> colorScheme_;
    std::unique_ptr<DesktopAppearance> appearance_;
};
