/*
 * Paints a button in layers: the stretched background image for its up or down state, then the
 * style's label, then a focus frame.
 */
#include "widgets/FlatButton.h"

#include "widgets/AppearanceImages.h"
#include "widgets/NamedImages.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // A push button in a dialog is otherwise an auto-default one, which Enter can press.
    setAutoDefault(false);
}

QString FlatButton::backgroundImageName() const {
    return AppearanceImages::nameFor(isDown() ? QStringLiteral("ButtonBackgroundPushed")
                                              : QStringLiteral("ButtonBackground"));
}

void FlatButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.drawImage(rect(), NamedImages::image(backgroundImageName(), size(), devicePixelRatioF()));
    QStyleOptionButton option;
    initStyleOption(&option);
    option.features |= QStyleOptionButton::Flat;
    // The label alone is asked of the style, since drawing the whole button could cover the image.
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}
