#pragma once

#include "platform/foundation/Decimal.h"

#include <QList>
#include <QWidget>

#include <optional>

class SidebarButton;

// The older navigation column: selectable buttons stacked from the top, each as wide as the column less its
// separator line, and under them an optional footer with the overall savings ("Savings: ", green) or loss
// ("Loss: ", red). The separator runs along the edge that faces the window's content: the right edge when
// the column stands on the left. No screen places it; an owner adds the buttons, sets their figures and
// the overall amount, and sizes the column with sizeToFit. Without an overall amount the footer shows
// nothing.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSmallArrowSize{7, 8};

    explicit Sidebar(QWidget* parent = nullptr);

    void addButton(SidebarButton* button);
    const QList<SidebarButton*>& buttons() const { return buttons_; }
    void selectButton(SidebarButton* button);
    SidebarButton* selectedButton() const;

    std::optional<Decimal> overallSavings() const { return overallSavings_; }
    void setOverallSavings(const Decimal& amount) { overallSavings_ = amount; }
    bool showOverallSavings() const { return showOverallSavings_; }
    void setShowOverallSavings(bool on) { showOverallSavings_ = on; }
    bool onLeft() const { return onLeft_; }
    void setOnLeft(bool on) { onLeft_ = on; }

    // Each button at (0 or 1, the heights above it), as wide as the column less 1.
    void layoutButtons();
    // The widest button, at least the footer when it is shown, plus 1.
    int idealWidth() const;
    QSize sizeToFit();
    // The footer's two parts: the prefix and the amount, the amount's colour.
    QString savingsPrefix() const;
    QString savingsAmount() const;
    bool savingsAreLoss() const;
    // The bottom edge of the last button (0 without buttons).
    int buttonsBottom() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int footerTextWidth() const;

    QList<SidebarButton*> buttons_;
    std::optional<Decimal> overallSavings_;
    bool showOverallSavings_ = true;
    bool onLeft_ = true;
};
