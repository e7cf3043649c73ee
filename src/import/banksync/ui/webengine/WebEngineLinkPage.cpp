#include "import/banksync/ui/webengine/WebEngineLinkPage.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

// The page that asks the link page before every navigation.
class PolicyPage : public QWebEnginePage {
public:
    PolicyPage(QWebEngineProfile* profile, WebEngineLinkPage& owner, bool isPopup)
        : QWebEnginePage(profile, &owner), owner_(owner), isPopup_(isPopup) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (isPopup_) {
            // A window the link page tried to open: its address is treated as a click on a link in a frame
            // (web addresses go to the browser, callbacks are ignored), and the window goes.
            owner_.acceptRequest({url, QUrl(), false, true});
            deleteLater();
            return false;
        }
        return owner_.acceptRequest({url, this->url(), isMainFrame, type == NavigationTypeLinkClicked});
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new PolicyPage(profile(), owner_, true); }

private:
    WebEngineLinkPage& owner_;
    bool isPopup_;
};

// Answers nothing: a callback address is handled, if at all, by the navigation policy before any request
// is made; one that gets this far is refused.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

// Made when the module is loaded, before any page of the web engine: the callback scheme must be known to
// it, or navigations to it bypass the navigation policy as addresses for another application. The module
// is loaded long after the application object, so the web engine finds no OpenGL context shared with it
// and draws its pages without one, which is what a sign-in page needs.
const bool registered = [] {
    QWebEngineUrlScheme callback(LinkNavigationPolicy::kCallbackScheme.toLatin1());
    callback.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(callback);
    LinkPage::registerBuiltIn([](QWidget* parent) { return new WebEngineLinkPage(parent); });
    return true;
}();

} // namespace

WebEngineLinkPage::WebEngineLinkPage(QWidget* parent)
    : LinkPage(parent), profile_(new QWebEngineProfile(this)), view_(new QWebEngineView(parent)) {
    Q_UNUSED(registered);
    // A profile without a storage name is off the record; the settings below keep it so.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->installUrlSchemeHandler(LinkNavigationPolicy::kCallbackScheme.toLatin1(),
                                      new RefusingSchemeHandler(profile_));
    view_->setObjectName(QStringLiteral("webView"));
    auto* page = new PolicyPage(profile_, *this, false);
    page_ = page;
    view_->setPage(page);
}

WebEngineLinkPage::~WebEngineLinkPage() {
    // The page uses the profile: the view and its page go before it.
    delete view_;
    delete page_;
}

QWidget* WebEngineLinkPage::view() {
    return view_;
}

void WebEngineLinkPage::load(const QUrl& url) {
    view_->load(url);
}

QUrl WebEngineLinkPage::url() const {
    return view_->url();
}

void WebEngineLinkPage::setUserAgent(const QString& agent) {
    profile_->setHttpUserAgent(agent);
}
