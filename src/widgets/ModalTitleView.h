#pragma once

#include <QWidget>

class QLabel;

// The header of a sheet: a bold title over a smaller, wrapped subtitle. The labels hold the texts; the
// header keeps no copy of its own.
class ModalTitleView : public QWidget {
    Q_OBJECT
public:
    explicit ModalTitleView(QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }

private:
    QLabel* m_titleLabel;
    QLabel* m_subtitleLabel;
};
