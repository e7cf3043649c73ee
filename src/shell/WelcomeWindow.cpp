/*
 * Builds the Designer form once in the constructor, hands out pointers to its widgets, and turns a
 * close that comes from the window system into the signal closedByPerson.
 */
#include "shell/WelcomeWindow.h"

#include "ui_WelcomeWindow.h"

#include "widgets/NamedImages.h"

#include <QCloseEvent>

WelcomeWindow::WelcomeWindow(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::WelcomeWindow>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(QStringLiteral("Tovalinder"));
    ui_->iconLabel->setPixmap(NamedImages::applicationIcon().pixmap(96, 96));
    QFont title = ui_->titleLabel->font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    ui_->titleLabel->setFont(title);
    // Measured last, so that the hint counts the icon and the enlarged title; the size is then
    // fixed at no less than 480 by 320.
    setFixedSize(sizeHint().expandedTo(QSize(480, 320)));
}

// Defined here because unique_ptr needs the form's complete type to delete it, and the header only
// declares that type.
WelcomeWindow::~WelcomeWindow() = default;

void WelcomeWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // spontaneous() is false for a close() made in code, so the application can close the window
    // without emitting the signal.
    if (event->spontaneous())
        emit closedByPerson();
}

QList<QPushButton*> WelcomeWindow::buttons() const {
    return {ui_->firstButton, ui_->secondButton, ui_->thirdButton};
}

QLabel* WelcomeWindow::additionalInfoLabel() const {
    return ui_->additionalInfoLabel;
}

QWidget* WelcomeWindow::currentView() const {
    return ui_->content->currentWidget();
}

QWidget* WelcomeWindow::normalSetupView() const {
    return ui_->normalSetupView;
}

QWidget* WelcomeWindow::iCloudLoadingView() const {
    return ui_->iCloudLoadingView;
}
