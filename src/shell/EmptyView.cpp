#include "shell/EmptyView.h"

#include "ui_WelcomeView.h"

#include <QEvent>

EmptyView::EmptyView(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::WelcomeView>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("emptyView"));
    QFont title = ui_->connectBanksTitle->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    ui_->connectBanksTitle->setFont(title);
    // The control background: the colour behind the window's controls, not the lists' base colour.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    applyPalette();
}

EmptyView::~EmptyView() = default;

QLabel* EmptyView::connectBanksTitle() const {
    return ui_->connectBanksTitle;
}

QLabel* EmptyView::connectBanksSubtitle() const {
    return ui_->connectBanksSubtitle;
}

void EmptyView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyPalette();
}

void EmptyView::applyPalette() {
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.65);
    QPalette subtitle = ui_->connectBanksSubtitle->palette();
    subtitle.setColor(QPalette::WindowText, secondary);
    ui_->connectBanksSubtitle->setPalette(subtitle);
}
