/*
 * Builds the bar's three child widgets, paints its background and passes clicks on. The
 * constructor fixes the height and the column layout; after that a click travels from the status
 * field through clickedStatusField() to the delegate. The disclosure image is a pixmap made for
 * one pixel ratio, so it is made again when the screen changes.
 */
#include "widgets/StatusBar.h"

#include "widgets/NamedImages.h"
#include "widgets/StatusBarDelegate.h"
#include "widgets/StatusField.h"
#include "widgets/TrendsDefines.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent), m_statusField(new StatusField(this)), m_balanceDisclosureIcon(new QLabel(this)),
      m_secondaryLabel(new QLabel(this)) {
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_secondaryLabel->setTextFormat(Qt::PlainText);
    m_secondaryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_balanceDisclosureIcon->setAlignment(Qt::AlignCenter);
    drawDisclosureImage();

    // Three columns: the outer two share the free width equally, so the status text stays centred
    // whatever the second text on the right says.
    auto* layout = new QGridLayout(this);
    // The one-pixel top margin keeps the children off the border line that paintEvent() draws
    // there.
    layout->setContentsMargins(10, 1, 10, 0);
    layout->setHorizontalSpacing(8);
    auto* centre = new QHBoxLayout;
    centre->setSpacing(4);
    centre->addWidget(m_statusField);
    centre->addWidget(m_balanceDisclosureIcon);
    // The empty left column needs an item that can grow, as the counterpart of the label in column
    // 2.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    layout->addLayout(centre, 0, 1);
    layout->addWidget(m_secondaryLabel, 0, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);

    connect(m_statusField, &StatusField::clicked, this, &StatusBar::clickedStatusField);
}

void StatusBar::setDelegate(QObject* delegate) {
    m_delegate = delegate;
}

void StatusBar::clickedStatusField() {
    // The delegate is held as a QObject, and StatusBarDelegate is not derived from it, so the cast
    // has to be dynamic. It gives null for a delegate that is unset, already destroyed or of
    // another type, and the click is then dropped.
    if (auto* delegate = dynamic_cast<StatusBarDelegate*>(m_delegate.data()))
        delegate->statusFieldClicked();
}

void StatusBar::drawDisclosureImage() {
    const QString name = QStringLiteral("popUpArrows");
    m_balanceDisclosureIcon->setPixmap(
        QPixmap::fromImage(NamedImages::image(name, NamedImages::naturalSize(name), devicePixelRatioF())));
}

void StatusBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Sharp on a screen of another pixel ratio.
    if (event->type() == QEvent::ScreenChangeInternal)
        drawDisclosureImage();
}

void StatusBar::paintEvent(QPaintEvent* event) {
    // A bar of another height still draws; its screen's layout is what is wrong.
    if (height() != barHeight)
        qWarning("WARN: StatusBar is not 29 pt high");
    QPainter painter(this);
    painter.fillRect(event->rect(), *TrendsDefines::colorWithName(QStringLiteral("ColorStatusBar")));
    // Drawn after the background, since that fill may cover the same top row.
    painter.fillRect(QRect(0, 0, width(), 1),
                     *TrendsDefines::colorWithName(QStringLiteral("ColorStatusBarBorder")));
}
