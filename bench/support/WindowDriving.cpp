/*
 * Lets a benchmark set up the environment, then find the main window through AppController and act
 * on its widgets. useOwnRuntimeFolder must run before the application object is made, since Qt
 * reads the platform then. clickSidebarRow and shownTable use the main window without a null
 * check, so call them once mainWindowIsUp holds.
 */
#include "bench/support/WindowDriving.h"

#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/sidebar/BudgetBadgeCounter.h"
#include "shell/sidebar/SidebarModel.h"
#include "shell/sidebar/SourceList.h"
#include "transactions/TransactionsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QString>
#include <QTest>

namespace bench {

void useOwnRuntimeFolder(const QString& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = QDir(folder).filePath(QStringLiteral("run"));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    QDir().mkpath(runtime);
    // The folder has to exist before its permissions can be narrowed to the owner, hence mkpath
    // first.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void drainEvents() {
    // The count is fixed, so handlers that keep posting events cannot hold the caller here; a
    // return does not prove the queue empty.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool mainWindowIsUp() {
    AppController* controller = AppController::shared();
    return controller && controller->appIsRunning() && controller->window() &&
           controller->window()->isVisible();
}

MainWindow* mainWindow() {
    AppController* controller = AppController::shared();
    return controller ? controller->window() : nullptr;
}

bool clickSidebarRow(const QString& title) {
    SourceList* sidebar = mainWindow()->sourceList();
    // The -1 asks for all matches instead of the first, so a title found twice is refused below
    // rather than clicked at random; the recursive flag reaches rows nested under others.
    const QModelIndexList rows = sidebar->model()->match(sidebar->model()->index(0, 0), Qt::DisplayRole,
                                                         title, -1, Qt::MatchExactly | Qt::MatchRecursive);
    if (rows.size() != 1)
        return false;
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
    // itself.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(rows.first()).center());
    return true;
}

TransactionsTable* shownTable() {
    for (TransactionsTable* table : mainWindow()->findChildren<TransactionsTable*>())
        if (table->isVisible())
            return table;
    return nullptr;
}

void scrollToTheEnd(TransactionsTable* table) {
    table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
}

void stopReadingTheStore() {
    if (MainWindow* window = mainWindow())
        if (SidebarModel* sidebar = window->sourceList()->sidebarModel())
            sidebar->budgetBadgeCounter().stop();
}

} // namespace bench
