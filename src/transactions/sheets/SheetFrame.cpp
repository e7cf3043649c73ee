/*
 * Lays out a dialog with a title, a content area for subclasses and two buttons, and leads both a
 * click and Return into one signal. Confirming goes through the confirm button's click handler and
 * only emits confirmRequested; the receiver must call done to close the sheet, while Cancel closes
 * it by itself.
 */
#include "transactions/sheets/SheetFrame.h"

#include "widgets/DLDatePicker.h"
#include "widgets/ModalTitleView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

SheetFrame::SheetFrame(const QString& title, const QString& confirmTitle, QWidget* parent)
    : QDialog(parent), modalTitle_(new ModalTitleView(this)), contentLayout_(new QVBoxLayout),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      confirmButton_(new QPushButton(confirmTitle, this)) {
    setWindowTitle(title);
    setMinimumWidth(440);
    modalTitle_->setTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(modalTitle_);
    contentLayout_->setSpacing(8);
    layout->addLayout(contentLayout_);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(confirmButton_);
    layout->addLayout(buttons);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // Return is decided here, not by whichever button happens to have the focus.
    cancelButton_->setAutoDefault(false);
    confirmButton_->setAutoDefault(false);
    confirmButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { done(0); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] {
        // A false answer emits nothing and leaves the sheet open.
        if (DLDatePicker::commitTypedDaysIn(this))
            emit confirmRequested();
    });
}

// The flag decides what keyPressEvent does; the default state changes with it so that the button's
// look agrees.
void SheetFrame::setReturnConfirms(bool on) {
    returnConfirms_ = on;
    confirmButton_->setDefault(on);
}

void SheetFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted even when nothing gets pressed, so that Return does not go on to QDialog, which
        // would click a default button itself.
        event->accept();
        if (!returnConfirms_ || !confirmButton_->isEnabled())
            return;
        // Clicks instead of emitting the signal, so that Return passes the same check of typed
        // days as the mouse.
        confirmButton_->click();
        return;
    }
    // Escape is handled here by QDialog, which rejects with 0, the same code as Cancel.
    QDialog::keyPressEvent(event);
}
