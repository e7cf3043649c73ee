#pragma once

#include "import/banksync/LinkNavigation.h"
#include "import/banksync/LinkNavigationPolicy.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QWidget;

// The web page that shows the aggregator's hosted link page inside a window. A page loads an address,
// tells its owner of every navigation before it happens and makes only those the owner's policy allows;
// what the policy hands back (a callback of the link page, the return from a bank's sign-in page) reaches
// the owner on the next turn of the event loop, never from inside the page's own navigation. Web
// addresses the policy sends to the browser are opened through the desktop.
//
// The application's page is a web engine page with nothing kept on disk; builds without a web engine
// show a page that says so. Tests put a page of their own in place (setFactory).
class LinkPage : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<LinkPage*(QWidget* parent)>;
    // A new page whose view is a child of the parent; the page belongs to the parent.
    static LinkPage* make(QWidget* parent);
    // The page kind in use; an empty factory puts the built-in one back.
    static void setFactory(Factory factory);
    // The web engine's page, registered by the application when it is built with one.
    static void registerBuiltIn(Factory factory);

    explicit LinkPage(QObject* parent) : QObject(parent) {}
    virtual QWidget* view() = 0;
    virtual void load(const QUrl& url) = 0;
    // The address the main frame shows.
    virtual QUrl url() const = 0;
    // The agent the page names itself by to web sites.
    virtual void setUserAgent(const QString&) {}

    void setPolicy(const LinkNavigationPolicy& policy) { policy_ = policy; }

signals:
    // A callback of the link page, or a bank's sign-in page returning (Decision::Action::Callback and
    // ResumeWithRedirect).
    void decided(const LinkNavigationPolicy::Decision& decision);

protected:
    // Asked by the page before each navigation: whether to let it happen.
    bool acceptNavigation(const LinkNavigation& navigation);

private:
    LinkNavigationPolicy policy_{QString(), QString()};
};
