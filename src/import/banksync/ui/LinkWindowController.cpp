/*
 * Takes the person through the bank's hosted sign-in and hands the result on to the accounts-found
 * sheet. initializeViewWithCountryCode asks the server for a link token and loads the link page
 * with it; the page's decisions then arrive in handle. On "connected" the window closes first, and
 * createPlaidItem posts the public token to get the bank's accounts. Those are noted in the shared
 * list of accounts being linked and given to a FinishLinkController on the main window. Errors
 * along the way end in fail, which closes the window if it is still open and shows an alert.
 */
#include "import/banksync/ui/LinkWindowController.h"

#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/FinishLinkController.h"
#include "import/banksync/ui/LinkPage.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/cloud/Tracker.h"
#include "widgets/Alerts.h"
#include "widgets/Sheets.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LinkWindowController::LinkWindowController(QWidget* parent)
    : QDialog(parent), webView_(LinkPage::make(this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("LinkWindow"));
    setWindowTitle(QStringLiteral("Link a Bank"));
    cancelButton_->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so without this Enter could press Cancel.
    cancelButton_->setAutoDefault(false);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // The agent and the policy are set before any load, so that the first request already goes out
    // under both.
    webView_->setUserAgent(kUserAgent);
    webView_->setPolicy(LinkNavigationPolicy(BankSyncAPI::plaidLinkHost(), BankSyncAPI::serverHost()));
    connect(webView_, &LinkPage::decided, this, &LinkWindowController::handle);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_->view(), 1);
    layout->addLayout(buttons);
    resize(440, 680);
    Tracker::shared().logToDucatelCloud();
}

LinkWindowController::~LinkWindowController() {
    // The accounts-found sheet belongs to the main window; it goes with the flow that opened it, later,
    // as its own done view may be what replaces this window.
    if (finishLinkController_)
        finishLinkController_->deleteLater();
}

// Null until the server has answered with the bank's accounts, and null again once that sheet is
// deleted.
FinishLinkController* LinkWindowController::finishLinkController() const {
    return finishLinkController_;
}

// Starts one attempt. The public token of an earlier attempt is cleared here, and a new one is set
// only when the page reports "connected".
void LinkWindowController::initializeViewWithCountryCode(const QString& countryCode) {
    countryCode_ = countryCode;
    publicToken_.clear();
    // Without a host no link address can be built, so this stops before the server is asked for a
    // token.
    if (BankSyncAPI::plaidLinkHost().isEmpty()) {
        qWarning().noquote() << QStringLiteral("Bank sync: no link page host is set");
        fail(QStringLiteral("Your bank cannot be linked."),
             QStringLiteral("Bank sync is not set up in this installation."));
        return;
    }
    BankSyncAPI::getLinkTokenForCountry(
        countryCode,
        [this](const QString& token) {
            // Kept because the return from a bank's own sign-in page must load the link page again
            // with the same token.
            linkToken_ = token;
            webView_->load(linkURLWithToken(token, QUrl()));
        },
        [this](const QString& reason) {
            // Already cancelled: the person is not waiting for the page any more.
            if (isVisible())
                fail(QStringLiteral("Your bank's sign-in page could not be opened."), reason);
        },
        this);
}

// An empty redirectUri stands for a first load; a filled one is the address a bank's sign-in page
// returned to.
QUrl LinkWindowController::linkURLWithToken(const QString& linkToken, const QUrl& redirectUri) const {
    return LinkNavigationPolicy::linkURL(BankSyncAPI::plaidLinkHost(), linkToken, countryCode_, redirectUri);
}

void LinkWindowController::handle(const LinkNavigationPolicy::Decision& decision) {
    using Action = LinkNavigationPolicy::Decision::Action;
    // The bank's sign-in page has returned: the link page is loaded again with the address it came
    // back to, and the window stays open.
    if (decision.action == Action::ResumeWithRedirect) {
        webView_->load(linkURLWithToken(linkToken_, decision.url));
        return;
    }
    if (decision.action != Action::Callback)
        return;
    if (decision.event == QLatin1String("connected")) {
        AppController::mixpanelTrack(QStringLiteral("BS: Link Connected"));
        // Closing comes before the token is posted, so a later fail finds the window hidden and
        // doesn't end it a second time with 0. Members are still used after this call, so whoever
        // handles finished must not delete the window at once.
        done(1);
        publicToken_ = decision.params.value(QStringLiteral("public_token"));
        createPlaidItem();
    } else if (decision.event == QLatin1String("exit")) {
        // The person left the link page without connecting a bank: same result as Cancel, and no
        // alert.
        done(0);
        qInfo().noquote()
            << QStringLiteral("User status in flow: %1").arg(decision.params.value(QStringLiteral("status")));
    } else if (decision.event == QLatin1String("event")) {
        qInfo().noquote() << QStringLiteral("Link Session ID: %1")
                                 .arg(decision.params.value(QStringLiteral("link_session_id")));
    } else if (!decision.event.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Link action detected: %1").arg(decision.event);
    }
}

void LinkWindowController::createPlaidItem() {
    // A callback without a public_token parameter yields an empty string from the lookup and ends
    // up here; nothing is posted.
    if (publicToken_.isEmpty()) {
        fail(QStringLiteral("Your bank could not be linked."),
             QStringLiteral("The sign-in page sent no token."));
        return;
    }
    BankSyncAPI::postPublicToken(
        publicToken_,
        [this](bool alreadyAdded, const QList<AccountHash>& accounts) {
            // This window is already closed when the answer arrives, so the alert and the next
            // sheet are attached to the main window.
            QWidget* mainWindow = AppController::shared()->window();
            if (alreadyAdded) {
                AppController::mixpanelTrack(QStringLiteral("BS: Bank Already Added"));
                Alerts::run(
                    {QStringLiteral("This bank has already been added."),
                     QStringLiteral("To link accounts from this bank, choose Edit > Preferences from "
                                    "the menu, click Direct Connect, and select the account you want to "
                                    "link."),
                     {},
                     0,
                     false},
                    mainWindow);
                return;
            }
            // The list is shared across the flow, so an ID is added only if missing: with "a" in
            // it, the accounts "a" and "b" leave "a", "b". It is emptied when the accounts-found
            // sheet ends.
            for (const AccountHash& hash : accounts)
                if (!BankSyncAPI::plaidAccountIDsBeingLinked().contains(hash.accountID))
                    BankSyncAPI::plaidAccountIDsBeingLinked().append(hash.accountID);
            // A sheet left from an earlier connection is let go before the pointer is overwritten;
            // as a child of the main window it would otherwise live as long as that does.
            if (finishLinkController_)
                finishLinkController_->deleteLater();
            finishLinkController_ = new FinishLinkController(mainWindow);
            // Filled before it is begun, so that the sheet opens with its list and its final size.
            finishLinkController_->setupWithAccounts(accounts, countryCode_);
            Sheets::begin(finishLinkController_, mainWindow, {});
        },
        [this](const QString& reason) { fail(QStringLiteral("Your bank could not be linked."), reason); },
        this);
}

// Serves failures both before and after the window closes. done(0) runs only while the window is
// visible, which keeps the result 1 of a finished sign-in, and the alert comes afterwards on the
// main window.
void LinkWindowController::fail(const QString& message, const QString& reason) {
    if (isVisible())
        done(0);
    Alerts::run({message, reason, {}, 0, false}, AppController::shared()->window());
}
