// The floor of a start: an empty main window of a program that links the libraries Tovalinder links and
// sets the application up as it does, but opens no store and builds no screen.
#include "widgets/NamedImages.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalinder"));
    QApplication::setOrganizationName(QStringLiteral("Tovalinder"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tovalinder"));
    QApplication::setWindowIcon(NamedImages::applicationIcon());
    QMainWindow window;
    window.resize(1100, 700);
    window.show();
    return QApplication::exec();
}
