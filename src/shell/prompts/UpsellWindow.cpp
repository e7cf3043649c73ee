/*
 * Paints a window in a named colour and animates its entrance: showWithAnimation() shows the
 * window at its normal place, then shifts it down, makes it transparent and runs two animations
 * together that undo both.
 */
#include "shell/prompts/UpsellWindow.h"

#include "widgets/TrendsDefines.h"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace {
constexpr int kRise = 100;
constexpr int kEntranceMs = 400;
} // namespace

UpsellWindow::UpsellWindow(QWidget* parent) : QWidget(parent, Qt::Window) {}

void UpsellWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), TrendsDefines::colorWithName(QStringLiteral("ColorUpsellWindow"))
                                 .value_or(palette().color(QPalette::Window)));
}

void UpsellWindow::showWithAnimation() {
    show();
    raise();
    activateWindow();
    // Read after show() and before the shift, as the place to return to. The animations have no
    // start value, so they begin from the opacity and position set here.
    const QPoint resting = pos();
    setWindowOpacity(0.0);
    move(resting + QPoint(0, kRise));
    auto* group = new QParallelAnimationGroup(this);
    auto* fade = new QPropertyAnimation(this, "windowOpacity", group);
    fade->setDuration(kEntranceMs);
    fade->setEndValue(1.0);
    auto* slide = new QPropertyAnimation(this, "pos", group);
    slide->setDuration(kEntranceMs);
    slide->setEndValue(resting);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
