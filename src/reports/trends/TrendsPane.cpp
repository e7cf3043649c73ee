/*
 * Links the controller's signals to the chart view, the legend and its popover, and swaps the
 * chart for the welcome panel until that is dismissed. It holds no chart data of its own: each
 * signal makes it read the controller's current state. Showing the pane tells the controller to
 * reload, and the signals of that reload come back here to fill the widgets. The legend button is
 * handed in separately and may be absent.
 */
#include "reports/trends/TrendsPane.h"

#include "reports/trends/LegendButton.h"
#include "reports/trends/LegendPopoverController.h"
#include "reports/trends/TrendsController.h"
#include "reports/trends/TrendsView.h"
#include "widgets/NamedImages.h"
#include "widgets/SecondLevelWelcomeView.h"

#include <QHideEvent>
#include <QIcon>
#include <QPixmap>
#include <QShowEvent>

// The controller is kept by reference and must outlive the pane; the view and the popover are
// created with the pane as parent.
TrendsPane::TrendsPane(TrendsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), trendsView_(new TrendsView(this)),
      legendPopover_(new LegendPopoverController(controller.seriesModel(), this)) {
    setObjectName(QStringLiteral("trendsPane"));
    trendsView_->setObjectName(QStringLiteral("trendsView"));
    connect(&controller_, &TrendsController::chartsChanged, this, &TrendsPane::showCharts);
    connect(&controller_, &TrendsController::legendChanged, this, &TrendsPane::updateLegendButton);
    connect(&controller_, &TrendsController::popoverRequested, this, &TrendsPane::showPopover);
    connect(&controller_, &TrendsController::welcomeChanged, this, &TrendsPane::updateWelcome);
}

TrendsPane::~TrendsPane() = default;

bool TrendsPane::isWelcome() const {
    // isHidden tells whether the panel itself was hidden, whereas isVisible would also be false
    // while the pane or its window is not shown.
    return secondLevelWelcome_ && secondLevelWelcome_->parentWidget() == this &&
           !secondLevelWelcome_->isHidden();
}

void TrendsPane::setLegendButton(LegendButton* button) {
    if (legendButton_ == button)
        return;
    if (legendButton_)
        disconnect(legendButton_, nullptr, this, nullptr);
    legendButton_ = button;
    if (button)
        connect(button, &LegendButton::segmentClicked, &controller_, &TrendsController::legendButtonClicked);
    // Without this, a button set after the last legendChanged would keep its old labels until the
    // next one.
    updateLegendButton();
}

void TrendsPane::updateLegendButton() {
    if (!legendButton_)
        return;
    // The labels go first, so that an open popover is placed against the updated button.
    legendButton_->setLabels(controller_.legendLabels());
    legendPopover_->updatePositionIfShown(legendButton_);
}

void TrendsPane::showCharts() {
    trendsView_->setData(controller_.chartEntries());
    trendsView_->renderChart();
}

void TrendsPane::showPopover() {
    // Without a legend button the popover is anchored to the chart. The cast gives both branches a
    // common type.
    legendPopover_->showAt(legendButton_ ? static_cast<QWidget*>(legendButton_) : trendsView_);
}

// Acts only when the panel and the stored state disagree, so the welcomeChanged that follows each
// refresh does not set up the panel again.
void TrendsPane::updateWelcome() {
    const bool dismissed = controller_.isWelcomeDismissed();
    if (!dismissed && !isWelcome())
        showWelcome();
    else if (dismissed && isWelcome())
        hideWelcome();
}

void TrendsPane::showWelcome() {
    // Built on first need and then kept: hiding leaves the panel in place for a later show.
    if (!secondLevelWelcome_) {
        secondLevelWelcome_ = SecondLevelWelcomeView::instantiate(this);
        secondLevelWelcome_->setObjectName(QStringLiteral("trendsWelcome"));
        QIcon image;
        // One pixmap for normal and one for double density screens, so the icon has a sharp image
        // for either.
        for (const qreal ratio : {1.0, 2.0})
            image.addPixmap(QPixmap::fromImage(NamedImages::image(
                kWelcomeImage, QSize(SecondLevelWelcomeView::imageSide, SecondLevelWelcomeView::imageSide),
                ratio)));
        // The button calls gotIt, which stores the dismissal and emits welcomeChanged; the panel
        // is then hidden through updateWelcome.
        secondLevelWelcome_->setImage(
            image, QStringLiteral("Notice patterns in\nyour cashflow"),
            QStringLiteral("Trends expose the eb and flow of your income,\nexpenses "
                           "and categories."),
            &controller_, &TrendsController::gotIt, QStringLiteral("OK, got it"), kWelcomeButtonWidth);
    }
    secondLevelWelcome_->setParent(this);
    // resizeEvent skips a panel that does not exist yet, so a new one takes the pane's current
    // size here.
    secondLevelWelcome_->setGeometry(rect());
    secondLevelWelcome_->show();
    secondLevelWelcome_->raise();
    trendsView_->hide();
}

void TrendsPane::hideWelcome() {
    if (secondLevelWelcome_)
        secondLevelWelcome_->hide();
    trendsView_->show();
}

void TrendsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored.
    // Passing them on would reload everything each time.
    if (!event->spontaneous())
        controller_.viewWillAppear();
}

void TrendsPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimized pane thus still counts as shown, and the controller goes on reloading when the
    // data changes.
    if (!event->spontaneous())
        controller_.viewDidDisappear();
}

void TrendsPane::resizeEvent(QResizeEvent*) {
    // No layout manages the children, so the chart is resized by hand even while the welcome panel
    // hides it.
    trendsView_->setGeometry(rect());
    if (secondLevelWelcome_)
        secondLevelWelcome_->setGeometry(rect());
}
