/*
 * Shows the state of the synchronised copy and lets the person remove it. setUIState is the
 * centre: the timer, the owning pane and the end of a removal all call it, and it puts at most one
 * question at a time to the CoreDataController. Answers come back through callbacks that hold a
 * guarded pointer to the section.
 */
#include "shell/preferences/CloudDataSection.h"

#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/preferences/iCloudController.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
// The text of what went wrong underneath, else the error's own: the person always learns why.
QString underlyingDescription(const Error& error) {
    // A missing entry turns into an empty string, which selects the error's own description.
    const QString underlying = error.userInfo.value(QStringLiteral("NSUnderlyingError")).toString();
    return underlying.isEmpty() ? error.localizedDescription : underlying;
}
} // namespace

CloudDataSection::CloudDataSection(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)),
      resetDataButton_(new QPushButton(QStringLiteral("Reset iCloud Data…"), this)),
      refreshTimer_(new QTimer(this)) {
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_, 1);
    layout->addWidget(resetDataButton_);
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &CloudDataSection::setUIState);
    connect(resetDataButton_, &QPushButton::clicked, this, &CloudDataSection::deleteiCloudData);
}

void CloudDataSection::setUIState() {
    // Without a sync folder there is nothing to ask or remove, so no question starts and the
    // button is off.
    if (UserDefaults::standard().stringForKey(CoreDataController::kSyncFolderKey).isEmpty()) {
        label_->setText(iCloudController::kNoFolder);
        resetDataButton_->setEnabled(false);
        return;
    }
    resetDataButton_->setEnabled(true);
    // The label keeps its last text until the open question is answered.
    if (asking_)
        return;
    // Set before the call, so that an answer delivered within the call itself clears the flag
    // instead of being overwritten.
    asking_ = true;
    // Becomes null when the section is destroyed, which the callback checks before touching any
    // member.
    QPointer<CloudDataSection> self(this);
    AppController::shared()->coreDataController().hasDataOniCloud(
        [self](bool hasData, std::optional<Error> error) {
            if (!self)
                return;
            self->asking_ = false;
            // The error is tested first: hasData counts only when there is none.
            self->label_->setText(error     ? iCloudController::kCannotConnect
                                  : hasData ? iCloudController::kDataOnCloud
                                            : iCloudController::kNoDataOnCloud);
        });
}

void CloudDataSection::startRefreshTimer() {
    // Starting a running QTimer again would restart its interval and put off the next tick.
    if (!refreshTimer_->isActive())
        refreshTimer_->start();
}

void CloudDataSection::stopRefreshTimer() {
    // Stops only further ticks; a question already asked still gets its answer and updates the
    // label.
    refreshTimer_->stop();
}

void CloudDataSection::showDemoNotice(QWidget* parent) {
    Alerts::run({QStringLiteral("iCloud sync is not available in demo mode."),
                 QStringLiteral("iCloud allows you to sync Tovalinder's data between all your computers and "
                                "Tovalinder for phones."),
                 {},
                 0,
                 false},
                parent);
}

void CloudDataSection::deleteiCloudData() {
    // Demo mode ends here, before the confirmation, so nothing is removed.
    if (AppController::isDemo()) {
        showDemoNotice(this);
        return;
    }
    const int answer = Alerts::run(
        {QStringLiteral("Are you sure you want to delete all data stored on iCloud?"),
         QStringLiteral(
             "This will erase all data stored on iCloud. Your local data will not be affected. After "
             "the reset, your devices will no longer sync with each other."),
         {QStringLiteral("Reset iCloud Data"), Alerts::kCancel},
         0,
         false},
        this);
    // The answer is compared with 0, the place of the reset button in the list above; anything
    // else leaves the copy alone.
    if (answer != 0)
        return;
    QPointer<CloudDataSection> self(this);
    AppController::shared()->coreDataController().deleteiCloudData([self](std::optional<Error> error) {
        if (!self)
            return;
        if (error) {
            // The log gets the error's own text, while the alert prefers the underlying cause.
            qInfo().noquote() << QStringLiteral("remove error: %1").arg(error->localizedDescription);
            Alerts::run({QStringLiteral("Could not remove iCloud data."),
                         underlyingDescription(*error),
                         {},
                         0,
                         false},
                        self);
        }
        // Runs after success and failure alike, so the label follows what the folder really holds.
        // If a question is still open, this call asks nothing new and a later tick brings the
        // fresh state.
        self->setUIState();
    });
}
