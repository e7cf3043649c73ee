#pragma once

#include "import/banksync/ui/LinkPage.h"

class QWebEngineProfile;
class QWebEngineView;

// The link page on Qt WebEngine. Its profile is off the record (cookies, cache and storage live in
// memory only and end with the page) and names itself by the page's user agent. Every navigation of the
// page, of its frames and of windows it tries to open goes through the owner's policy first; a new window
// is never opened inside the application.
class WebEngineLinkPage : public LinkPage {
    Q_OBJECT
public:
    explicit WebEngineLinkPage(QWidget* parent);
    ~WebEngineLinkPage() override;

    QWidget* view() override;
    void load(const QUrl& url) override;
    QUrl url() const override;
    void setUserAgent(const QString& agent) override;

    // Asked by the web engine's page for each navigation.
    bool acceptRequest(const LinkNavigation& navigation) { return acceptNavigation(navigation); }

private:
    QWebEngineProfile* profile_;
    QWebEngineView* view_;
    QObject* page_;
};
