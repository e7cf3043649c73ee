#include "bench/support/WindowDriving.h"

#include "shell/AppController.h"
#include "shell/MainWindow.h"

#include <QCoreApplication>

namespace bench {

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
