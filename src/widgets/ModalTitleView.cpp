/*
 * Stacks two labels without outer margins and passes the title and subtitle straight through to
 * them.
 */
#include "widgets/ModalTitleView.h"

#include <QLabel>
#include <QVBoxLayout>

ModalTitleView::ModalTitleView(QWidget* parent)
    : QWidget(parent), m_titleLabel(new QLabel(this)), m_subtitleLabel(new QLabel(this)) {
    // Plain text keeps a title holding markup characters from being read as rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    // The size is relative to the inherited font: 10 points become 12.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_titleLabel->setFont(titleFont);
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setWordWrap(true);
    m_subtitleLabel->setForegroundRole(QPalette::PlaceholderText);
    // The size hint is the greatest height, so spare room in a sheet goes to its other content.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_subtitleLabel);
}

QString ModalTitleView::title() const {
    return m_titleLabel->text();
}

void ModalTitleView::setTitle(const QString& title) {
    m_titleLabel->setText(title);
}

QString ModalTitleView::subtitle() const {
    return m_subtitleLabel->text();
}

void ModalTitleView::setSubtitle(const QString& subtitle) {
    m_subtitleLabel->setText(subtitle);
}
