#include "shell/MainWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));

    MainWindow window;
    window.show();

    // A smoke check for tests and packaging: start, show the window, quit cleanly.
    if (qEnvironmentVariableIsSet("TOVALINDER_QUIT_AFTER_START"))
        QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
