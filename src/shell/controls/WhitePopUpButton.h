#pragma once

#include <QComboBox>

// A pop-up menu button drawn by WhitePopUpButtonCell: its title and an arrow on whatever lies below. As a
// pop-up it shows the chosen item; as a pull-down its first item is its fixed title, the menu lists the
// others, and choosing one sends activated() without changing the title. The keyboard works as on any
// combo box (arrows, Space to open).
class WhitePopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit WhitePopUpButton(QWidget* parent = nullptr);

    bool pullsDown() const { return pullsDown_; }
    void setPullsDown(bool pullsDown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool pullsDown_ = false;
};
