/*
 * Supplies the Advanced preferences pane: its title, identifier, icon and a view built on first
 * request. An event filter on that view turns its Show and Hide events into starting and stopping
 * the refresh of the CloudDataSection inside.
 */
#include "shell/preferences/AdvancedController.h"

#include "shell/preferences/CloudDataSection.h"
#include "widgets/NamedImages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

AdvancedController::AdvancedController() = default;

AdvancedController::~AdvancedController() {
    // The QPointer is null if a parent has already destroyed the view, and deleting null does
    // nothing.
    delete view_.data();
}

QString AdvancedController::title() const {
    return QCoreApplication::translate("PreferencePanes", "Advanced");
}

QString AdvancedController::identifier() const {
    return QStringLiteral("AdvancedPane");
}

QIcon AdvancedController::image() const {
    return NamedImages::templateIcon(QStringLiteral("PreferencesAdvanced"));
}

QWidget* AdvancedController::view() {
    // Repeated calls give the same widget, unless it has been destroyed, in which case a new one
    // is built.
    if (view_)
        return view_;
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("advancedPane"));
    view_->setMinimumWidth(460);
    auto* heading = new QLabel(QStringLiteral("The copy in the shared folder"), view_);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    cloudData_ = new CloudDataSection(view_);
    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(cloudData_);
    layout->addStretch(1);
    view_->installEventFilter(this);
    return view_;
}

QLabel* AdvancedController::label() const {
    // Null until view() has first built the section.
    return cloudData_ ? cloudData_->label() : nullptr;
}

bool AdvancedController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::Show)
            viewWillAppear();
        else if (event->type() == QEvent::Hide)
            viewWillDisappear();
    }
    // The base filter returns false, so the view still handles its own events.
    return QObject::eventFilter(watched, event);
}

void AdvancedController::viewWillAppear() {
    // Asks at once, because the timer's first tick comes only a full interval later. view() must
    // have run before.
    cloudData_->setUIState();
    cloudData_->startRefreshTimer();
}

void AdvancedController::viewWillDisappear() {
    cloudData_->stopRefreshTimer();
}
