#pragma once

#include <QIconEngine>
#include <QString>

// Paints a one-colour SVG in the colour the application palette gives the icon's mode at the moment of
// painting: button text normally, highlighted text when selected, and when disabled the disabled button
// text, kept at most kMostDisabledContrast of the way from the window's colour to the normal one, so that a
// disabled item reads as dimmed in every appearance.
class TemplateIconEngine : public QIconEngine {
public:
    explicit TemplateIconEngine(const QString& imageName);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

    static constexpr qreal kMostDisabledContrast = 0.35;

    static QColor colorForMode(QIcon::Mode mode);

private:
    QString m_imageName;
};
