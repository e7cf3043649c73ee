#include "shell/AppController.h"

// The central save, undo and redo, the quit protocol, the answer to a later launch and to becoming active.

#include "platform/data/ObjectContext.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "shell/MenuValidator.h"
#include "shell/ShellServices.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>

namespace {
// The text of a failed save for the person: each invalid record's reason on a line of its own.
QString reasonsOf(const Error& error) {
    if (error.detailedErrors.isEmpty())
        return error.localizedDescription;
    QStringList reasons;
    for (const Error& detail : error.detailedErrors)
        reasons.append(detail.localizedDescription);
    return reasons.join(u'\n');
}
} // namespace

// ---- The central save

void AppController::save() {
    ObjectContext* context = managedObjectContext();
    DL_ASSERT(context != nullptr, "ManagedObjectContext missing on save.");
    if (!context->hasChanges())
        return;
    Error error;
    if (!context->save(&error)) {
        outputSaveError(error);
        rollBackFailedSave(error);
        return;
    }
    coreDataController_->performBackup();
    if (ensemble_->isOn()) {
        // Counted, not flagged: a save during a running merge completes at once without ending that merge.
        ++mergesStartedBySaves_;
        QPointer<AppController> self(this);
        ensemble_->merge([self](std::optional<Error>) {
            if (self && self->mergesStartedBySaves_ > 0)
                --self->mergesStartedBySaves_;
        });
    }
    if (transactionTableToUpdateStatusMessageAfterSave_) {
        QObject* list = transactionTableToUpdateStatusMessageAfterSave_;
        transactionTableToUpdateStatusMessageAfterSave_ = nullptr;
        QMetaObject::invokeMethod(list, "updateStatusMessage");
    }
    updateUndoActions();
}

// A change the data model refuses is taken back, so that the store and every view keep the last valid
// state; the person learns why, and the application goes on.
void AppController::rollBackFailedSave(const Error& error) {
    managedObjectContext()->rollback();
    updateUndoActions();
    CoreDataController::postRefreshViewsNotification(this);
    const AlertRequest alert{QStringLiteral("Your change could not be saved."),
                             reasonsOf(error) + QStringLiteral("\n\nThe change has been undone."),
                             {},
                             0,
                             true};
    // Shown from the event loop: the caller of save() finishes its own work first.
    QTimer::singleShot(0, this, [this, alert] { Alerts::run(alert, window_.get()); });
}

void AppController::outputSaveError(const Error& error) {
    qWarning().noquote()
        << QStringLiteral("Failed to save to data store: %1").arg(error.localizedDescription);
    if (!error.detailedErrors.isEmpty()) {
        for (const Error& detail : error.detailedErrors)
            qWarning().noquote() << "DetailedError:" << detail.localizedDescription << detail.userInfo;
    } else {
        qWarning().noquote() << " " << error.userInfo;
    }
}

// ---- Undo and redo

void AppController::undo() {
    ObjectContext* context = managedObjectContext();
    if (!context || !context->canUndo())
        return;
    context->undo();
    didUndoOrRedo();
}

void AppController::redo() {
    ObjectContext* context = managedObjectContext();
    if (!context || !context->canRedo())
        return;
    context->redo();
    didUndoOrRedo();
}

void AppController::didUndoOrRedo() {
    CoreDataController::postRefreshViewsNotification(this);
    save();
    updateUndoActions();
}

void AppController::clearUndoStack() {
    if (ObjectContext* context = managedObjectContext())
        context->undoManager().removeAllActions();
    updateUndoActions();
}

UndoManager* AppController::windowWillReturnUndoManager() const {
    ObjectContext* context = managedObjectContext();
    return context ? &context->undoManager() : nullptr;
}

void AppController::updateUndoActions() {
    // At once, not when the validator's turn comes: the key that follows a change may be the undo key.
    if (CommandRouter* router = CommandRouter::of(window_.get())) {
        router->validator().validateCommand(QStringLiteral("undo"));
        router->validator().validateCommand(QStringLiteral("redo"));
    }
}

// ---- Quit

void AppController::terminate() {
    if (terminateReplyPending_)
        return; // the protocol runs already
    terminateReplyPending_ = true;
    if (applicationShouldTerminate() == TerminateReply::Now)
        replyToApplicationShouldTerminate(true);
}

AppController::TerminateReply AppController::applicationShouldTerminate() {
    if (!appIsRunning_)
        return TerminateReply::Now;
    ObjectContext* context = managedObjectContext();
    if (context && context->hasChanges()) {
        qWarning().noquote()
            << "WARNING: Unexpected save needed when app enters background. App should always "
               "save data immediately after change.";
        Error error;
        if (!context->save(&error)) {
            qWarning().noquote() << QStringLiteral("Unresolved error %1,").arg(error.localizedDescription)
                                 << error.userInfo;
            // The store keeps its last valid state; the application still quits.
            context->rollback();
            Alerts::run(
                {QStringLiteral("Your last change could not be saved."), reasonsOf(error), {}, 0, true},
                window_.get());
        }
    }
    if (!ensemble_->isMerging()) {
        qInfo().noquote() << "not merging";
        return TerminateReply::Now;
    }
    if (isMergingChangesAfterSave()) {
        qInfo().noquote() << "Wait merge after save to finish";
        if (window_)
            window_->saveWindowState();
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        isShuttingDown_ = true;
        quitWaitStarted_ = Clock::now();
        quitTimer_ = std::make_unique<QTimer>();
        quitTimer_->setInterval(kQuitCheckIntervalMs);
        connect(quitTimer_.get(), &QTimer::timeout, this, &AppController::checkMergeStatus);
        quitTimer_->start();
        return TerminateReply::Later;
    }
    qInfo().noquote() << "Canceling merge";
    cleanupSyncAndTerminateApp();
    return TerminateReply::Later;
}

void AppController::checkMergeStatus() {
    if (!quitTimer_)
        return;
    const qint64 waited = quitWaitStarted_.msecsTo(Clock::now());
    if (ensemble_->isMerging()) {
        if (waited <= kQuitWaitLimitMs)
            return;
        qInfo().noquote() << "wait expired";
    } else {
        qInfo().noquote() << "merge finished";
    }
    quitTimer_->stop();
    quitTimer_.release()->deleteLater(); // this runs inside the timer's own signal
    cleanupSyncAndTerminateApp();
}

void AppController::cleanupSyncAndTerminateApp() {
    QPointer<AppController> self(this);
    ensemble_->cancelMerge([self](std::optional<Error> error) {
        if (error)
            qInfo().noquote()
                << QStringLiteral("Could not cancel merge: %1").arg(error->localizedDescription);
        else
            qInfo().noquote() << "Merge canceled";
        if (!self)
            return;
        self->ensemble_->processPendingChanges([self](std::optional<Error>) {
            qInfo().noquote() << "processedniing pending changes";
            if (self)
                self->replyToApplicationShouldTerminate(true);
        });
    });
}

void AppController::replyToApplicationShouldTerminate(bool terminate) {
    if (!terminateReplyPending_)
        return;
    terminateReplyPending_ = false;
    if (!terminate)
        return;
    if (window_ && window_->isVisible())
        window_->saveWindowState();
    exitProcess(0);
}

// ---- Reopen and activation

bool AppController::applicationShouldHandleReopen(bool) {
    if (appIsRunning_ && window_ && !isShuttingDown_) {
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    return false;
}

void AppController::applicationDidBecomeActive() {
    if (!appIsRunning_ || disableAllActions_ || isShuttingDown_)
        return;
    // Focus moves between windows far more often here than an application becomes active on the desktop
    // the work was made for; once a minute is enough for a merge and a bank fetch.
    const QDateTime now = Clock::now();
    if (lastActivation_ && lastActivation_->msecsTo(now) < kActivationIntervalMs)
        return;
    lastActivation_ = now;
    ensemble_->merge([](std::optional<Error>) { ShellServices::shared().fetchFromBank(); });
    ShellServices::shared().sendUsageReport();
    mixpanelTrack(QStringLiteral("Activated App"));
}

// ---- Modal sessions

void AppController::beginModalSessionForWindow(QWidget* window) {
    disableAllActions_ = true;
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

void AppController::endModalSession() {
    disableAllActions_ = false;
}
