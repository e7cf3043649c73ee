/*
 * Lays out an image, two texts and a button as a vertically centred column. setImage() in the
 * header wraps a typed member function and hands it to setContent(), which stores it beside a
 * guarded pointer to the target. A click runs targetAction(), which queues the stored call.
 * Resizing and palette changes adjust the text margins and the image.
 */
#include "widgets/SecondLevelWelcomeView.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
// Wrapped texts take at most this width, centred.
constexpr int textWidth = 380;
} // namespace

SecondLevelWelcomeView::SecondLevelWelcomeView(QWidget* parent)
    : QWidget(parent), m_imageView(new QLabel(this)), m_titleLabel(new QLabel(this)),
      m_descriptionLabel(new QLabel(this)), m_actionButton(new QPushButton(this)),
      m_textLayout(new QVBoxLayout) {
    m_imageView->setFixedSize(imageSide, imageSide);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    m_titleLabel->setWordWrap(true);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_titleLabel->setFont(titleFont);
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setAlignment(Qt::AlignHCenter);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
    m_actionButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // centred.
    layout->addStretch(1);
    layout->addWidget(m_imageView, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setSpacing(10);
    m_textLayout->addWidget(m_titleLabel);
    m_textLayout->addWidget(m_descriptionLabel);
    // m_textLayout is made without a parent; adding it here gives it to the outer layout, which
    // then owns it.
    layout->addLayout(m_textLayout);
    layout->addSpacing(8);
    layout->addWidget(m_actionButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(m_actionButton, &QPushButton::clicked, this, &SecondLevelWelcomeView::targetAction);
}

SecondLevelWelcomeView* SecondLevelWelcomeView::instantiate(QWidget* parent) {
    return new SecondLevelWelcomeView(parent);
}

// The action casts its argument back to the target's type, so target and action must come from the
// same call, as setImage() ensures. A later call replaces the whole content.
void SecondLevelWelcomeView::setContent(const QIcon& image, const QString& title, const QString& description,
                                        QObject* target, std::function<void(QObject*)> action,
                                        const QString& buttonTitle, int buttonWidth) {
    m_image = image;
    updateImage();
    m_titleLabel->setText(title);
    m_descriptionLabel->setText(description);
    m_target = target;
    m_action = std::move(action);
    m_actionButton->setText(buttonTitle);
    m_actionButton->setFixedWidth(buttonWidth);
}

void SecondLevelWelcomeView::updateImage() {
    // Rendered for the screen's pixel ratio: at a ratio of 2, up to 128 device pixels a side.
    m_imageView->setPixmap(m_image.pixmap(QSize(imageSide, imageSide), devicePixelRatioF()));
}

// The queued call holds its own copies of target and action, so content set before delivery does
// not redirect a click already made. m_target turns null when its object is deleted, which the
// check relies on.
void SecondLevelWelcomeView::targetAction() {
    if (!m_target || !m_action)
        return;
    // Posted to the target itself: a target deleted before the next pass takes the call with it.
    QMetaObject::invokeMethod(
        m_target.data(), [receiver = m_target, action = m_action] { action(receiver.data()); },
        Qt::QueuedConnection);
}

void SecondLevelWelcomeView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
}

void SecondLevelWelcomeView::resizeEvent(QResizeEvent* event) {
    // The texts wrap within a centred column; labels in a layout take its whole width.
    const int side = qMax(0, (event->size().width() - textWidth) / 2);
    // A width of 1000 gives margins of (1000 - 380) / 2 = 310 a side. Below 380 they are 0, and
    // the texts use the width there is.
    m_textLayout->setContentsMargins(side, 0, side, 0);
    QWidget::resizeEvent(event);
}

void SecondLevelWelcomeView::changeEvent(QEvent* event) {
    // A template image takes the palette's colours when drawn, so a theme change draws it anew.
    if (event->type() == QEvent::PaletteChange)
        updateImage();
    QWidget::changeEvent(event);
}
