#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

// A window showing a notice page from the application's own resources ("1-oauth-update.html"). The page
// is local and stays so: nothing is fetched from the network and nothing navigates inside the window.
// A link the person follows goes out to the desktop when it is a web or mail address; a "ducatel" link and
// every other kind do nothing. A page that cannot be read leaves the window empty on a red background.
class NoticeWindowController : public QWidget {
    Q_OBJECT
public:
    static const QString defaultPage; // ":/notices/1-oauth-update.html"

    enum class LinkAction { Ignore, OpenOutside };
    static LinkAction actionForLink(const QUrl& url);

    // `page`: a file or resource path of the page shown.
    explicit NoticeWindowController(const QString& page = defaultPage);

    void okay();
    void linkActivated(const QUrl& url);

    QTextBrowser* webView() const { return webView_; }

private:
    QTextBrowser* webView_ = nullptr;
};
