#pragma once

#include <QPushButton>
#include <QUrl>

// A button that looks like a link (text in the palette's link colour, underlined under the pointer or the
// keyboard focus, a pointing-hand cursor) and opens its address with the desktop's default handler when
// clicked or pressed with Space. Only web addresses (http and https) are opened: the address comes from the
// person's data (a bill's payment link) and can travel from other computers through sync, so it never
// starts a local file or another scheme's program. Anything else, or an empty address, opens nothing.
class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(QWidget* parent = nullptr);

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url);
    static bool isOpenable(const QUrl& url);

    // The palette's link colour, lightened on a dark background where the palette has no light one.
    QColor linkColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public slots:
    // True when the address was handed to the desktop and it took it.
    bool openURL();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl url_;
    bool hovered_ = false;
};
