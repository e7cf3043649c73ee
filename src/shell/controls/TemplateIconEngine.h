#pragma once

#include <QIconEngine>
#include <QString>

// Paints a one-colour SVG in the colour the application palette gives the icon's mode at the moment of
// painting: button text normally, the disabled button text when disabled, highlighted text when selected.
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

    static QColor colorForMode(QIcon::Mode mode);

private:
    QString m_imageName;
};
