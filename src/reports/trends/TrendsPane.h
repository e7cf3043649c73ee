#pragma once

#include "reports/trends/LegendButton.h"
#include "widgets/SecondLevelWelcomeView.h"

#include <QPointer>
#include <QWidget>

class LegendPopoverController;
class TrendsController;
class TrendsView;

// The trends screen's widgets: the chart (TrendsView) and, until the user dismisses it, the welcome panel
// over it; the series popover; and the legend button of the toolbar once the shell hands it over. It only
// shows what the controller says and forwards clicks to it. While the welcome panel shows, the series are
// still computed and the legend still works.
class TrendsPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString kWelcomeImage = QStringLiteral("WelcomeTrendsIcon");
    static constexpr int kWelcomeButtonWidth = 161;

    explicit TrendsPane(TrendsController& controller, QWidget* parent = nullptr);
    ~TrendsPane() override;

    TrendsView* trendsView() const { return trendsView_; }
    LegendPopoverController* legendPopover() const { return legendPopover_; }
    SecondLevelWelcomeView* secondLevelWelcome() const { return secondLevelWelcome_; }
    bool isWelcome() const;

    // The toolbar's legend button (none while the trends toolbar was never shown). The pane fills it and
    // takes its clicks.
    void setLegendButton(LegendButton* button);
    void updateLegendButton();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCharts();
    void showPopover();
    void updateWelcome();
    void showWelcome();
    void hideWelcome();

    TrendsController& controller_;
    TrendsView* trendsView_;
    LegendPopoverController* legendPopover_;
    QPointer<SecondLevelWelcomeView> secondLevelWelcome_;
    QPointer<LegendButton> legendButton_;
};
