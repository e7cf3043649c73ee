#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class StatusField;

// The bar along the bottom of the account, budget and scheduled screens: a clickable status text with an
// image beside it, centred, and a second text on the right. The image is the up-and-down mark that tells
// that a click switches what the text shows ("popUpArrows"). The screens write the texts, the tooltip and
// the image's visibility; the bar never changes them. A click on the status text goes to the delegate.
// The bar is 29 pixels high, filled with "ColorStatusBar" under a one-pixel top line of
// "ColorStatusBarBorder".
class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 29;

    explicit StatusBar(QWidget* parent = nullptr);

    StatusField* statusField() const { return m_statusField; }
    QLabel* balanceDisclosureIcon() const { return m_balanceDisclosureIcon; }
    QLabel* secondaryLabel() const { return m_secondaryLabel; }

    // The delegate is held weakly; it is told of clicks when it is a StatusBarDelegate.
    QObject* delegate() const { return m_delegate; }
    void setDelegate(QObject* delegate);

public slots:
    // Tells the delegate of a click on the status text; nothing without a delegate.
    void clickedStatusField();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawDisclosureImage();

    StatusField* m_statusField;
    QLabel* m_balanceDisclosureIcon;
    QLabel* m_secondaryLabel;
    QPointer<QObject> m_delegate;
};
