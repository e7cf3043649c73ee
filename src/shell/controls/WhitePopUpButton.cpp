#include "shell/controls/WhitePopUpButton.h"

#include "shell/controls/WhitePopUpButtonCell.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

WhitePopUpButton::WhitePopUpButton(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // A list view lets the pull-down's title row be hidden from its menu.
    setView(new QListView(this));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] {
        if (pullsDown_ && currentIndex() != 0)
            setCurrentIndex(0);
    });
}

void WhitePopUpButton::setPullsDown(bool pullsDown) {
    pullsDown_ = pullsDown;
    if (pullsDown_ && count() > 0)
        setCurrentIndex(0);
    updateGeometry();
    update();
}

QSize WhitePopUpButton::sizeHint() const {
    return WhitePopUpButtonCell::sizeFor(currentText(), font(), pullsDown_);
}

void WhitePopUpButton::showPopup() {
    if (auto* list = qobject_cast<QListView*>(view()))
        for (int row = 0; row < count(); ++row)
            list->setRowHidden(row, pullsDown_ && row == 0);
    QComboBox::showPopup();
}

void WhitePopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    WhitePopUpButtonCell::drawWithFrame(painter, rect(), currentText(), font(), pullsDown_,
                                        devicePixelRatioF());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
