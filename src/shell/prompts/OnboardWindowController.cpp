/*
 * Offers up to four help links in a window of which showWindow keeps one on screen at a time: it
 * raises a visible one, or creates and shows a new one. The constructor decides once which links
 * appear, while each click goes through open, which reads the address setting again before it
 * launches the browser and records the click. The suppress setting gates showAtLaunch alone; it
 * fills the check box at construction and is written back on closing.
 */
#include "shell/prompts/OnboardWindowController.h"

#include "platform/analytics/ServiceSettings.h"
#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/cloud/LogSnag.h"
#include "shell/prompts/PromptLayout.h"
#include "widgets/Workspace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

const QString OnboardWindowController::shouldSuppressKey = QStringLiteral("TLShouldSuppressOnboardWindow");
const QString OnboardWindowController::videoChannelAddressKey = QStringLiteral("TLMakerVideoChannelAddress");
const QString OnboardWindowController::webSiteAddressKey = QStringLiteral("TLMakerWebSiteAddress");
const QString OnboardWindowController::bookingAddressKey = QStringLiteral("TLMakerBookingAddress");

namespace {
// The guarded pointer turns null when the window is destroyed, so showWindow can test it after a
// close without touching freed memory.
QPointer<OnboardWindowController>& shown() {
    static QPointer<OnboardWindowController> window;
    return window;
}

// Three keys serve four buttons, because guides and support share the web site address. A new link
// with its own key belongs here too, or isAvailable would miss a setup where only that address is
// set.
const QStringList& linkAddressKeys() {
    static const QStringList keys{OnboardWindowController::videoChannelAddressKey,
                                  OnboardWindowController::webSiteAddressKey,
                                  OnboardWindowController::bookingAddressKey};
    return keys;
}
} // namespace

OnboardWindowController::OnboardWindowController(QWidget* parent) : UpsellWindow(parent) {
    setWindowTitle(QStringLiteral("Welcome to Tovalinder"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    QVBoxLayout* column =
        PromptLayout::build(this, QStringLiteral("Welcome to Tovalinder"),
                            QStringLiteral("A few places to start, whenever you like:"), {closeButton});

    auto* links = new QWidget(this);
    auto* grid = new QGridLayout(links);
    grid->setContentsMargins(0, 0, 0, 0);
    youTubeButton_ = new QPushButton(QStringLiteral("Watch the videos"), links);
    youTubeButton_->setObjectName(QStringLiteral("youTubeButton"));
    guidesButton_ = new QPushButton(QStringLiteral("Read the guides"), links);
    guidesButton_->setObjectName(QStringLiteral("guidesButton"));
    zoomButton_ = new QPushButton(QStringLiteral("Book a video call"), links);
    zoomButton_->setObjectName(QStringLiteral("zoomButton"));
    supportButton_ = new QPushButton(QStringLiteral("Get support"), links);
    supportButton_->setObjectName(QStringLiteral("supportButton"));
    const QList<QPair<QPushButton*, QString>> offered{{youTubeButton_, videoChannelAddressKey},
                                                      {guidesButton_, webSiteAddressKey},
                                                      {zoomButton_, bookingAddressKey},
                                                      {supportButton_, webSiteAddressKey}};
    // Counts the buttons placed, not those looped over, so a skipped link leaves no gap in the two
    // columns. With only the booking address unset, video lands at row 0, column 0, guides at 0, 1
    // and support at 1, 0.
    int shown = 0;
    for (const auto& [button, key] : offered) {
        button->setAutoDefault(false);
        // A link with nowhere to go is not offered.
        if (ServiceSettings::address(key).isEmpty()) {
            // The button already has links as its parent, so left out of the grid but not hidden
            // it would appear in the widget's corner, over the others.
            button->hide();
            continue;
        }
        grid->addWidget(button, shown / 2, shown % 2);
        ++shown;
    }
    PromptLayout::addToColumn(column, links);
    doNotShowCheckbox_ = new QCheckBox(QStringLiteral("Don't show this again"), this);
    // closeEvent stores the box whatever its state, so it has to start from the saved choice;
    // otherwise opening and closing the window would erase it.
    doNotShowCheckbox_->setChecked(UserDefaults::standard().boolForKey(shouldSuppressKey));
    PromptLayout::addToColumn(column, doNotShowCheckbox_);
    setFixedWidth(480);

    connect(youTubeButton_, &QPushButton::clicked, this, &OnboardWindowController::showYouTube);
    connect(guidesButton_, &QPushButton::clicked, this, &OnboardWindowController::showGuides);
    connect(zoomButton_, &QPushButton::clicked, this, &OnboardWindowController::showZoom);
    connect(supportButton_, &QPushButton::clicked, this, &OnboardWindowController::showSupport);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // Return at once closes; no link opens by accident.
    closeButton->setFocus(Qt::OtherFocusReason);
}

bool OnboardWindowController::isAvailable() {
    return std::any_of(linkAddressKeys().begin(), linkAddressKeys().end(),
                       [](const QString& key) { return !ServiceSettings::address(key).isEmpty(); });
}

void OnboardWindowController::showAtLaunch() {
    if (!UserDefaults::standard().boolForKey(shouldSuppressKey))
        showWindow();
}

void OnboardWindowController::showWindow() {
    if (!isAvailable())
        return;
    // Both tests are needed: a closed window is deleted later by the event loop, so the pointer
    // can still be set while the window is already hidden. In that gap a new window is made.
    if (shown() && shown()->isVisible()) {
        shown()->raise();
        shown()->activateWindow();
        return;
    }
    AppController* app = AppController::shared();
    // Over the main window and gone with it.
    shown() = new OnboardWindowController(app ? app->window() : nullptr);
    shown()->setAttribute(Qt::WA_DeleteOnClose);
    shown()->show();
}

// The width is fixed at 480, so adjustSize settles only the height, which varies with the links
// offered. The event is counted here, so raising an open window adds none.
void OnboardWindowController::show() {
    adjustSize();
    showWithAnimation();
    AppController::mixpanelTrack(QStringLiteral("Onboard Window: Show"));
}

// The path is joined on as plain text and brings its own leading slash, so the stored address
// should end without one. If the address was cleared after the window was built, nothing opens and
// no click is recorded.
void OnboardWindowController::open(const QString& addressKey, const QString& path, const QString& event,
                                   const QString& logEvent, const QString& icon) {
    const QString address = ServiceSettings::address(addressKey);
    if (address.isEmpty())
        return;
    Workspace::openURL(QUrl(address + path));
    AppController::mixpanelTrack(event);
    LogSnag::logEvent(logEvent, icon);
}

void OnboardWindowController::showYouTube() {
    open(videoChannelAddressKey, {}, QStringLiteral("Onboard Window: Clicked YouTube"),
         QStringLiteral("Onboard: YouTube"), QStringLiteral("📺"));
}

void OnboardWindowController::showGuides() {
    open(webSiteAddressKey, QStringLiteral("/guides"), QStringLiteral("Onboard Window: Clicked Guides"),
         QStringLiteral("Onboard: Guides"), QStringLiteral("📖"));
}

void OnboardWindowController::showZoom() {
    open(bookingAddressKey, {}, QStringLiteral("Onboard Window: Clicked Zoom"),
         QStringLiteral("Onboard: Zoom"), QStringLiteral("🙂"));
}

void OnboardWindowController::showSupport() {
    open(webSiteAddressKey, QStringLiteral("/support"), QStringLiteral("Onboard Window: Clicked Support"),
         QStringLiteral("Onboard: Support"), QStringLiteral("🛟"));
}

void OnboardWindowController::closeEvent(QCloseEvent* event) {
    UserDefaults::standard().setObject(doNotShowCheckbox_->isChecked(), shouldSuppressKey);
    UserDefaults::standard().synchronize();
    UpsellWindow::closeEvent(event);
}

// Accept and reject are the same close, but Return gets there only when no usable button has
// focus; on a focused link it clicks that link instead.
void OnboardWindowController::keyPressEvent(QKeyEvent* event) {
    const auto close = [this] { this->close(); };
    if (!PromptLayout::handleDialogKey(this, event, close, close))
        UpsellWindow::keyPressEvent(event);
}
