#include "shell/JoiningStatusBar.h"

#include "store/CoreDataController.h"

#include <QLabel>
#include <QProgressBar>

namespace {
constexpr int kProgressSteps = 1000;
constexpr int kProgressWidth = 120;
} // namespace

bool JoiningStatusBar::joinIsIncomplete(const CoreDataController& controller) {
    return controller.iCloudIsOn() && !controller.lastSuccessfulSyncTime();
}

JoiningStatusBar::JoiningStatusBar(CoreDataController& controller, QWidget* parent)
    : QStatusBar(parent), controller_(controller) {
    setSizeGripEnabled(false);
    label_ = new QLabel(kText, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setContentsMargins(6, 0, 0, 0);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, kProgressSteps);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(kProgressWidth);
    progress_->setAccessibleName(QStringLiteral("Joining progress"));
    addWidget(label_, 1);
    addPermanentWidget(progress_);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    statusToken_ = center.addObserver(CoreDataController::kSyncStatusChangedNotification,
                                      [this](const NotificationCenter::Notification&) { refresh(); });
    progressToken_ = center.addObserver(
        CoreDataController::kSyncProgressNotification, [this](const NotificationCenter::Notification& note) {
            const double fraction =
                note.userInfo.value(CoreDataController::kSyncProgressFractionKey).toDouble();
            progress_->setValue(int(qBound(0.0, fraction, 1.0) * kProgressSteps));
        });
    refresh();
}

JoiningStatusBar::~JoiningStatusBar() {
    NotificationCenter::defaultCenter().removeObserver(statusToken_);
    NotificationCenter::defaultCenter().removeObserver(progressToken_);
}

void JoiningStatusBar::refresh() {
    const bool joining = joinIsIncomplete(controller_);
    progress_->setVisible(joining && controller_.isSyncing());
    if (!controller_.isSyncing())
        progress_->setValue(0);
    setVisible(joining);
}
