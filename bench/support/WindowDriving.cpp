#include "bench/support/WindowDriving.h"

#include "shell/AppController.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace bench {

void useOwnRuntimeFolder(const QString& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = QDir(folder).filePath(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void drainEvents() {
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool mainWindowIsUp() {
    AppController* controller = AppController::shared();
    return controller && controller->appIsRunning() && controller->window() &&
           controller->window()->isVisible();
}

} // namespace bench
