#include "shell/Launcher.h"
#include "shell/Screens.h"
#include "shell/controls/NamedImages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationVersion(QStringLiteral(TOVALINDER_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tovalinder"));
    QApplication::setWindowIcon(NamedImages::applicationIcon());

    Screens::installAll();
    Launcher launcher(QApplication::arguments());
    if (launcher.handOverToRunningCopy())
        return 0;
    launcher.start();
    return QApplication::exec();
}
