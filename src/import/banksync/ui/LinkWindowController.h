#pragma once

#include "import/banksync/AccountHash.h"
#include "import/banksync/LinkNavigationPolicy.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class FinishLinkController;
class LinkPage;
class QPushButton;

// The link window: a sheet showing the aggregator's hosted link page for one country. It asks the
// server for a link token, loads the page with it, and follows the page's callbacks: "connected" ends the
// sheet and exchanges the public token for the bank's accounts (then the accounts-found sheet opens),
// "exit" ends the sheet. A failure on the way ends the flow with an alert; the data stays as it was.
class LinkWindowController : public QDialog {
    Q_OBJECT
public:
    // The agent the link page names itself by.
    static inline const QString kUserAgent = QStringLiteral(
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 12_1) AppleWebKit/605.1.15 (KHTML, like Gecko) "
        "Version/15.0 Safari/605.1.15");

    explicit LinkWindowController(QWidget* parent = nullptr);
    ~LinkWindowController() override;

    void initializeViewWithCountryCode(const QString& countryCode);
    void createPlaidItem();
    QUrl linkURLWithToken(const QString& linkToken, const QUrl& redirectUri) const;

    QString countryCode() const { return countryCode_; }
    QString linkToken() const { return linkToken_; }
    QString publicToken() const { return publicToken_; }
    LinkPage* webView() const { return webView_; }
    FinishLinkController* finishLinkController() const;

private:
    void handle(const LinkNavigationPolicy::Decision& decision);
    void fail(const QString& message, const QString& reason);

    LinkPage* webView_;
    QPushButton* cancelButton_;
    QString countryCode_;
    QString linkToken_;
    QString publicToken_;
    QPointer<FinishLinkController> finishLinkController_;
};
