/*
 * Shows a fixed-size image beside a bold label, and keeps the image's name as well as its pixels
 * so that it can be drawn again whenever the screen or the palette changes.
 */
#include "transactions/SearchTitleView.h"

#include "widgets/NamedImages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

SearchTitleView::SearchTitleView(QWidget* parent)
    : QWidget(parent), imageView_(new QLabel(this)), textField_(new QLabel(this)) {
    setObjectName(QStringLiteral("searchTitleView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    imageView_->setFixedSize(imageSide, imageSide);
    textField_->setTextFormat(Qt::PlainText); // an account's name as the user typed it
    QFont bold = textField_->font();
    bold.setBold(true);
    textField_->setFont(bold);
    layout->addWidget(imageView_);
    layout->addWidget(textField_);
}

void SearchTitleView::setImageNamed(const QString& name) {
    imageName_ = name;
    drawImage();
}

void SearchTitleView::drawImage() {
    const qreal ratio = devicePixelRatioF();
    QImage image = NamedImages::image(imageName_, QSize(imageSide, imageSide), ratio);
    imageView_->setPixmap(QPixmap::fromImage(image));
}

void SearchTitleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The pixmap was made for one pixel ratio, so a move to a screen with another needs a new one,
    // made from the name kept by setImageNamed().
    if (event->type() == QEvent::ScreenChangeInternal || event->type() == QEvent::PaletteChange)
        drawImage();
}
