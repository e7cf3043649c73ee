#pragma once

#include "shell/prompts/UpsellWindow.h"

class QCheckBox;
class QPushButton;

// The onboarding window: help links to the maker's video channel, guides, a video call and support,
// each opening in the browser and counted by an analytics event and an event-log entry. The addresses
// are settings (empty by default); a link whose address is unset is not offered, and a window without a
// link to offer is never shown. The "do not show again" choice is the user default
// "TLShouldSuppressOnboardWindow", written when the window is closed: the window greets every launch until
// the person ticks it, and the Help menu opens it whenever they like.
class OnboardWindowController : public UpsellWindow {
    Q_OBJECT
public:
    static const QString shouldSuppressKey;      // "TLShouldSuppressOnboardWindow"
    static const QString videoChannelAddressKey; // "TLMakerVideoChannelAddress"
    static const QString webSiteAddressKey;      // "TLMakerWebSiteAddress" ("/guides", "/support" below it)
    static const QString bookingAddressKey;      // "TLMakerBookingAddress"

    explicit OnboardWindowController(QWidget* parent = nullptr);

    // Whether any of the links has an address.
    static bool isAvailable();
    // The launch's greeting: the window, unless the person chose not to see it again or it has nothing
    // to offer.
    static void showAtLaunch();
    // The one window over the main window, brought to the front when it is already open; a closed window
    // is gone, and the next one reads the choices anew. Nothing while no link has an address.
    static void showWindow();

    void show();
    void showYouTube();
    void showGuides();
    void showZoom();
    void showSupport();

    QCheckBox* doNotShowCheckbox() const { return doNotShowCheckbox_; }

protected:
    // However the window is closed, the check box's choice is kept.
    void closeEvent(QCloseEvent* event) override;
    // Return closes (the default button), as does Escape.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open(const QString& addressKey, const QString& path, const QString& event, const QString& logEvent,
              const QString& icon);

    QCheckBox* doNotShowCheckbox_ = nullptr;
    QPushButton* youTubeButton_ = nullptr;
    QPushButton* guidesButton_ = nullptr;
    QPushButton* zoomButton_ = nullptr;
    QPushButton* supportButton_ = nullptr;
};
