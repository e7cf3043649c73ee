#include "shell/Launcher.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationVersion(QStringLiteral("3.0"));
    const QString icon = QStringLiteral(":/icons/tovalinder.svg");
    if (QFile::exists(icon))
        QApplication::setWindowIcon(QIcon(icon));

    Launcher launcher(QApplication::arguments());
    if (launcher.handOverToRunningCopy())
        return 0;
    launcher.start();
    return QApplication::exec();
}
