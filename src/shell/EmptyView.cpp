#include "shell/EmptyView.h"

#include "ui_WelcomeView.h"

#include <QEvent>

EmptyView::EmptyView(QWidget* parent) : PlaceholderView(parent), ui_(std::make_unique<Ui::WelcomeView>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("emptyView"));
    QFont title = ui_->connectBanksTitle->font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    ui_->connectBanksTitle->setFont(title);
    ui_->addFirstAccountButton->setCommand(QStringLiteral("addAccount"));
    applyPalette();
}

EmptyView::~EmptyView() = default;

QLabel* EmptyView::connectBanksTitle() const {
    return ui_->connectBanksTitle;
}

QLabel* EmptyView::connectBanksSubtitle() const {
    return ui_->connectBanksSubtitle;
}

ValidatedButton* EmptyView::addFirstAccountButton() const {
    return ui_->addFirstAccountButton;
}

void EmptyView::setControlBackgroundColor() {
    followsControlBackground_ = true;
    setColor(palette().color(QPalette::Base));
}

void EmptyView::changeEvent(QEvent* event) {
    PlaceholderView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyPalette();
}

void EmptyView::applyPalette() {
    if (followsControlBackground_)
        setColor(palette().color(QPalette::Base));
    // The texts stand on the control background, so they take the text colour that goes with it.
    for (QLabel* label : {ui_->connectBanksTitle, ui_->connectBanksSubtitle}) {
        QPalette text = label->palette();
        QColor colour = palette().color(QPalette::Text);
        if (label == ui_->connectBanksSubtitle)
            colour.setAlphaF(0.65);
        text.setColor(QPalette::WindowText, colour);
        label->setPalette(text);
    }
}
