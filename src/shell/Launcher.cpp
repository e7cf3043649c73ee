#include "shell/Launcher.h"

#include "shell/AppController.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "shell/WelcomeController.h"
#include "store/CoreDataController.h"
#include "widgets/DesktopAppearance.h"
#include "widgets/SessionBus.h"

#include <QDebug>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

QStringList Launcher::addressesIn(const QStringList& arguments) {
    QStringList addresses;
    for (qsizetype index = 1; index < arguments.size(); ++index)
        if (arguments[index].startsWith(QStringLiteral("ducatel3:"), Qt::CaseInsensitive))
            addresses.append(arguments[index]);
    return addresses;
}

bool Launcher::asksForHelp(int argc, const char* const* argv) {
    for (int index = 1; index < argc; ++index) {
        const QByteArrayView argument(argv[index]);
        if (argument == "--help" || argument == "-h")
            return true;
    }
    return false;
}

QString Launcher::usage(const QString& programName) {
    return QStringLiteral("Usage: %1 [ducatel3://finish-upgrade-to-ducatel3/...]\n"
                          "\n"
                          "Starts Tovalinder, or brings the window of the copy already running forward.\n"
                          "The one argument it takes is the address with which the earlier version hands\n"
                          "over its data; Tovalinder asks before it imports it. Nothing else on the command\n"
                          "line names a file or a database.\n"
                          "\n"
                          "  -h, --help  Show this help and exit.\n")
        .arg(programName);
}

Launcher::Launcher(const QStringList& arguments, QString socketPath, QObject* parent)
    : QObject(parent), addresses_(addressesIn(arguments)) {
    if (socketPath.isEmpty())
        socketPath = SingleInstance::socketPathForFolder(CoreDataController::applicationSupportFolderPath());
    instance_ = std::make_unique<SingleInstance>(socketPath);
}

Launcher::~Launcher() {
    welcome_.reset();
    signals_.reset();
    instance_.reset();
}

bool Launcher::handOverToRunningCopy() {
    if (instance_->handOver(addresses_))
        return true;
    if (instance_->listen())
        return false;
    // Another launch became the running copy meanwhile.
    if (instance_->handOver(addresses_))
        return true;
    qWarning().noquote() << "WARNING: later launches cannot reach this copy:" << instance_->socketPath();
    return false;
}

void Launcher::start() {
    // Before the first widget: Qt's own desktop services connect to the session bus as widgets are made.
    SessionBus::setAsideIfMute();
    // Owned here and a child of the launch (found under it); the destructor ends it first.
    welcome_ = std::make_unique<WelcomeController>(this);
    // The keyring answers over the session bus while the rest of the start goes on.
    welcome_->beginReadingLock();
    colorScheme_ = std::make_unique<DesktopColorScheme>(&DesktopColorScheme::desktopBus);
    appearance_ = std::make_unique<DesktopAppearance>(colorScheme_.get());
    signals_ = std::make_unique<TerminationSignals>();
    connect(signals_.get(), &TerminationSignals::terminationRequested, this, &Launcher::quit);
    connect(instance_.get(), &SingleInstance::activationRequested, welcome_.get(),
            &WelcomeController::bringToFront, Qt::QueuedConnection);
    connect(instance_.get(), &SingleInstance::urlReceived, welcome_.get(),
            &WelcomeController::handleGetURLEvent, Qt::QueuedConnection);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        application->setQuitOnLastWindowClosed(false);
        // The desktop session ends: the same road as the Quit command.
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quit(); });
    }
    QTimer::singleShot(0, welcome_.get(), [this] {
        welcome_->awakeFromNib();
        for (const QString& address : addresses_)
            welcome_->handleGetURLEvent(address);
    });
}

void Launcher::quit() {
    if (welcome_ && welcome_->appController())
        welcome_->appController()->terminate();
    else
        AppController::exitProcess(0);
}
