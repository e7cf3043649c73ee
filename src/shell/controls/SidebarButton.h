#pragma once

#include "platform/foundation/Decimal.h"

#include <QSize>
#include <QString>
#include <QWidget>

class Sidebar;

// A button of the older navigation column: a title, below it an amount with an up or down arrow. The
// amount is exact and is written with the home currency's formatter from the decimal itself. An amount of
// 0 or less counts as down, except on an income button, which always shows the up arrow and must never be
// given a negative amount (a programming error: it stops the program at the next measurement). Only the
// release of the mouse counts: it selects the button in its column (wherever the pointer is then) and
// then sends clicked().
class SidebarButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 54;
    // The arrows drawn beside the amount (their size stands in for the images').
    static constexpr QSize kArrowSize{9, 11};

    explicit SidebarButton(QWidget* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    Decimal amount() const { return amount_; }
    void setAmount(const Decimal& amount) { amount_ = amount; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool colorCoded() const { return colorCoded_; }
    void setColorCoded(bool on) { colorCoded_ = on; }
    bool showCents() const { return showCents_; }
    void setShowCents(bool on) { showCents_ = on; }
    bool isIncome() const { return isIncome_; }
    void setIsIncome(bool on) { isIncome_ = on; }
    Sidebar* sidebar() const { return sidebar_; }
    void setSidebar(Sidebar* sidebar) { sidebar_ = sidebar; }

    // What setup derives: the formatted amount and the arrow ("downArrow", "upArrow", "redDownArrow",
    // "greenUpArrow").
    QString subtitle() const;
    QString arrow() const;
    bool isDown() const;
    QSize idealSize() const;
    QSize sizeHint() const override { return idealSize(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    Decimal amount_;
    bool selected_ = false;
    bool colorCoded_ = false;
    bool showCents_ = true;
    bool isIncome_ = false;
    Sidebar* sidebar_ = nullptr;
};
