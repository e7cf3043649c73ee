/*
 * Answers a request for help, or sets up the application and either leaves the work to a running
 * copy or enters the event loop. The order matters: the first warm-up runs before QApplication
 * exists, the second after it, and the names and screens are in place before the launcher is made.
 */
#include "shell/Launcher.h"
#include "shell/Screens.h"
#include "shell/StartWarmUp.h"
#include "widgets/NamedImages.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Before the application object, which would need a display.
    if (Launcher::asksForHelp(argc, argv)) {
        const QString program =
            argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("tovalinder");
        std::fputs(Launcher::usage(program).toLocal8Bit().constData(), stdout);
        return 0;
    }
    StartWarmUp::beginWithoutDisplay();
    QApplication application(argc, argv);
    StartWarmUp::begin();
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationVersion(QStringLiteral(TOVALINDER_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tovalinder"));
    QApplication::setWindowIcon(NamedImages::applicationIcon());

    Screens::installAll();
    Launcher launcher(QApplication::arguments());
    // When a running copy takes over, this process ends with success without starting the launcher
    // or the event loop.
    if (launcher.handOverToRunningCopy())
        return 0;
    launcher.start();
    return QApplication::exec();
}
