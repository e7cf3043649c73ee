#pragma once

#include "shell/prompts/UpsellWindow.h"

class QCheckBox;
class QPushButton;

// The onboarding window: help links to the maker's video channel, guides, a video call and support,
// each opening in the browser and counted by an analytics event and an event-log entry. The addresses
// are settings (empty by default); a link whose address is unset is not offered. The "do not show again"
// choice is the user default "TLShouldSuppressOnboardWindow", written when the window is closed.
class OnboardWindowController : public UpsellWindow {
    Q_OBJECT
public:
    static const QString shouldSuppressKey;      // "TLShouldSuppressOnboardWindow"
    static const QString videoChannelAddressKey; // "TLMakerVideoChannelAddress"
    static const QString webSiteAddressKey;      // "TLMakerWebSiteAddress" ("/guides", "/support" below it)
    static const QString bookingAddressKey;      // "TLMakerBookingAddress"

    OnboardWindowController();

    void show();
    void showYouTube();
    void showGuides();
    void showZoom();
    void showSupport();

    QCheckBox* doNotShowCheckbox() const { return doNotShowCheckbox_; }
    QPushButton* youTubeButton() const { return youTubeButton_; }
    QPushButton* guidesButton() const { return guidesButton_; }
    QPushButton* zoomButton() const { return zoomButton_; }
    QPushButton* supportButton() const { return supportButton_; }

protected:
    // However the window is closed, the check box's choice is kept.
    void closeEvent(QCloseEvent* event) override;

private:
    void open(const QString& addressKey, const QString& path, const QString& event, const QString& logEvent,
              const QString& icon);

    QCheckBox* doNotShowCheckbox_ = nullptr;
    QPushButton* youTubeButton_ = nullptr;
    QPushButton* guidesButton_ = nullptr;
    QPushButton* zoomButton_ = nullptr;
    QPushButton* supportButton_ = nullptr;
};
