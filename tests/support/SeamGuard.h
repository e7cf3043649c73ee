#pragma once

#include "store/CoreDataController.h"
#include "store/RecordRepair.h"
#include "widgets/Alerts.h"
#include "widgets/FileDialogs.h"
#include "widgets/Workspace.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Analytics;
class HttpTransport;
class ObjectContext;
class PasswordStore;
class QDBusConnection;
class QPalette;
class QPrinter;

namespace test {

// The one owner of every process-wide seam while a test runs: the clock and time zone, the locales, the
// application's palette, the user defaults, the main context, the application's folder, the store's and the
// repairs' hooks, the keyring, the currency-list transport, the home-currency provider, the analytics sink,
// the answerers of alerts, file and print dialogs and the desktop's address services, the end of the process,
// the first-run probe's limit, the shell's and the list's stand-in services and QStandardPaths' test mode.
//
// While the guard lives, the user defaults (empty, no registered defaults) and the application's folder lie
// in a temporary folder of its own, never the user's, so nothing one test writes is seen by the next. When
// it ends, every seam is back where a test process starts, whoever changed it and however: the system
// clock, the process's time zone and QStandardPaths' test mode as the guard found them, the system locales,
// the palette the process began with, no main context, the real places, the default hooks and repairs, no
// sink, real dialogs and the desktop, the real end of the process, the stand-in services.
//
// The core's seams are the guard's own; the interface's (the palette, the dialogs' answerers, the
// desktop, the shell's services, the end of the process) are set and put back by the interface's test
// support (InterfaceSeams.cpp), which a test program that reaches the interface links.
//
// One guard lives at a time (a second one is a fault of the test): make it in init() and end it in
// cleanup(), or make it in initTestCase() for seams a whole test class shares. Seams a test changes
// directly (a clock moved in a loop) are restored all the same.
class SeamGuard {
public:
    SeamGuard();
    ~SeamGuard();
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

    // A folder that lives as long as the guard, and a path in it.
    QString folderPath() const;
    QString filePath(const QString& name) const;

    void setNow(const QDateTime& instant);
    // The user's zone for Clock and for the process's own local time (TZ) alike, so that code that wrongly
    // reads the machine's local time shows up as a shifted day. An IANA name the machine knows.
    void setTimeZone(const QByteArray& ianaName);
    void setLocale(const QString& icuIdentifier);
    // Qt's own default locale (QLocale()), which a few system-facing choices read.
    void setQtLocale(const QLocale& locale);
    // The application's palette (light or dark, support/Appearance.h), in a test with a QApplication.
    void setPalette(const QPalette& palette);
    // The bus on which the application reads the desktop's colour scheme (none by default).
    void setDesktopBus(const QDBusConnection& bus);
    // The application reaches the session bus of the environment, as it does outside tests.
    void useSessionBus();

    // The defaults file in use (a fresh one in the guard's folder unless the test named another); naming
    // a file starts from its stored values and no registered defaults.
    QString defaultsFile() const { return defaultsFile_; }
    void useDefaultsFile(const QString& path);

    void setMainContext(ObjectContext* context);
    // The application's folder ("<guard folder>/app" unless the test names another).
    QString applicationFolder() const { return applicationFolder_; }
    void setApplicationFolder(const QString& path);
    void setStoreHooks(CoreDataController::Hooks hooks);
    // Store hooks that neither show an alert nor end the process: the store's refusals become outcomes.
    void silenceStore();
    void setRepairHooks(RecordRepair::Hooks hooks);

    void setPasswordStore(std::shared_ptr<PasswordStore> store);
    void setPasswordHashIterations(int iterations);
    void setCurrencyListTransport(std::shared_ptr<HttpTransport> transport);
    void setCurrencyListTimeout(std::chrono::milliseconds timeout);
    void setHomeCurrencyCodeProvider(std::function<QString()> provider);
    void setAnalytics(Analytics* sink);

    void setAlertAnswerer(std::function<int(const AlertRequest&)> answerer);
    void setFileDialogAnswerer(std::function<QString(const FileDialogRequest&)> answerer);
    void setPrintDialogAnswerer(std::function<bool(QPrinter&)> answerer);
    void setWorkspaceAnswerer(Workspace::Answerer answerer);
    // How the application ends the process (AppController::exitProcess); the test records it instead.
    void setProcessExit(std::function<void(int status)> exit);
    void setCloudProbeTimeLimit(int milliseconds);

    // What a layer above the core does when a guard starts and when it ends, to put its seams back; a
    // layer registers once, as its test support loads.
    struct LayerSeams {
        std::function<void()> started;
        std::function<void()> reset;
    };
    static void registerLayerSeams(LayerSeams seams);

private:
    // Every seam at its default, the state a test process starts in.
    static void resetEverySeam();
    static std::vector<LayerSeams>& layerSeams();

    std::optional<QByteArray> processTimeZone_; // TZ as the guard found it; none when unset
    bool standardPathsTestMode_;
    QTemporaryDir folder_;
    QString defaultsFile_;
    QString applicationFolder_;
};

} // namespace test
