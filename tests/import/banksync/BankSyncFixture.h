#pragma once

// The application started as the executable starts it, with bank sync installed, on a profile of its own;
// the bank-sync server and the aggregator are a local server, and the link page is a stand-in that
// records what it loads and asks the window's policy before each navigation, as the web view does.
// "Today" is 2023-01-20 (UTC), formats en_US, home currency US dollars.

#include "../../shell/ShellFixture.h"

#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/BankLink.h"
#include "import/banksync/ui/LinkPage.h"
#include "model/Account.h"
#include "model/Global.h"
#include "model/Transaction.h"
#include "platform/analytics/Analytics.h"
#include "platform/analytics/ServiceSettings.h"
#include "platform/data/ObjectContext.h"
#include "platform/keychain/InMemoryPasswordStore.h"
#include "shell/MainToolbar.h"
#include "shell/preferences/PreferencesWindow.h"
#include "support/LocalHttpServer.h"
#include "transactions/AccountViewController.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace banksynctest {

inline const QString kLinkHost = QStringLiteral("link.example.test");

// The page the tests drive: it shows a label and navigates when told to, if the policy lets it.
class StandInLinkPage : public LinkPage {
public:
    explicit StandInLinkPage(QWidget* parent)
        : LinkPage(parent), view_(new QLabel(QStringLiteral("Link page"), parent)) {
        view_->setObjectName(QStringLiteral("standInLinkPage"));
        view_->setAlignment(Qt::AlignCenter);
    }
    QWidget* view() override { return view_; }
    void load(const QUrl& url) override {
        loads.append(url);
        url_ = url;
    }
    QUrl url() const override { return url_; }
    void setUserAgent(const QString& agent) override { userAgent = agent; }

    // A navigation the page asks for; answers whether it was let through.
    bool navigate(const QString& url, bool isMainFrame = true, bool isLinkClick = false) {
        const bool allowed = acceptNavigation({QUrl(url), url_, isMainFrame, isLinkClick});
        if (allowed && isMainFrame)
            url_ = QUrl(url);
        return allowed;
    }
    // The main frame shows this address, as after a redirect the policy did not see.
    void pretendToShow(const QUrl& url) { url_ = url; }

    QList<QUrl> loads;
    QString userAgent;

private:
    QLabel* view_;
    QUrl url_;
};

struct RecordingAnalytics : Analytics {
    QStringList events;
    void track(const QString& event, const QVariantMap&) override { events.append(event); }
};

inline LocalHttpServer::Response json(const QByteArray& body, int status = 200) {
    return {status, body, "application/json", false};
}
inline QJsonObject jsonOf(const QByteArray& body) {
    return QJsonDocument::fromJson(body).object();
}

class BankSyncFixture {
public:
    BankSyncFixture() {
        profile.seams.setNow(QDateTime(QDate(2023, 1, 20), QTime(12, 0), Qt::UTC));
        profile.seams.setTimeZone("UTC");
        profile.seams.setLocale(QStringLiteral("en_US"));
        AccountViewController::install();
        BankLink::install();
        LinkPage::setFactory([this](QWidget* parent) {
            auto* page = new StandInLinkPage(parent);
            pages.append(page);
            return page;
        });
        profile.launchAndGetStarted();
        profile.seams.setAnalytics(&analytics);
        ServiceSettings::setTokenStore(tokens);
        BankSyncAPI::setTimeout(std::chrono::seconds(5));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(server.baseUrl().toString(), ServiceSettings::serverAddressKey);
        defaults.setObject(server.baseUrl().toString(), BankSyncAPI::plaidAPIHostKey);
        defaults.setObject(kLinkHost, BankSyncAPI::plaidLinkHostKey);
        defaults.setObject(QStringLiteral("0123456789abcdef01234567"), BankSyncAPI::plaidClientIDKey);
        defaults.setObject(QStringLiteral("0123456789abcdef0123456789abcd"), BankSyncAPI::plaidPublicKeyKey);
        tokens->write(ServiceSettings::tokenService(), BankSyncAPI::plaidSecretTokenName,
                      QStringLiteral("fedcba9876543210fedcba98765432"));
        window()->resize(1000, 640);
        window()->activateWindow();
    }
    ~BankSyncFixture() {
        PreferencesWindow::resetShared();
        LinkPage::setFactory({});
        BankSyncAPI::plaidAccountIDsBeingLinked().clear();
        BankSyncAPI::setTimeout(BankSyncAPI::defaultTimeout);
    }

    MainWindow* window() const { return profile.window(); }
    ObjectContext& context() const { return *profile.app().managedObjectContext(); }
    StandInLinkPage* page() const { return pages.isEmpty() ? nullptr : pages.last().data(); }

    Account* addAccount(const QString& name, const QString& plaidAccountID = QString()) {
        Account* account = Account::insertInContext(context());
        account->setName(name);
        account->setType(QStringLiteral("checking"));
        account->setStartBalance(Decimal());
        if (!plaidAccountID.isEmpty())
            account->setPlaidAccountID(plaidAccountID);
        profile.app().save();
        // As after the new-account sheet: the window leaves its empty view for the accounts.
        if (profile.app().isShowingEmptyView())
            profile.app().hideEmptyView();
        return account;
    }
    Account* account(const QString& name) const {
        for (Account* account : Account::allInContext(context()))
            if (account->name() == name)
                return account;
        return nullptr;
    }

    void clickToolbar(const QString& identifier) {
        QTRY_VERIFY2(window()->toolbar()->item(identifier), qPrintable(identifier));
        QAction* item = window()->toolbar()->item(identifier);
        QToolButton* button = nullptr;
        QTRY_VERIFY2((button = qobject_cast<QToolButton*>(window()->toolbar()->widgetForAction(item))) &&
                         button->isVisible() && button->isEnabled(),
                     qPrintable(identifier));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The button of that object name inside the widget, shown and enabled.
    static QAbstractButton* button(QWidget* in, const QString& name) {
        auto* found = in ? in->findChild<QAbstractButton*>(name) : nullptr;
        return found && found->isVisible() && found->isEnabled() ? found : nullptr;
    }
    static void click(QWidget* in, const QString& name) {
        QAbstractButton* target = button(in, name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(target, Qt::LeftButton);
    }
    // The requests the server saw to the path.
    QList<LocalHttpServer::Request> requestsTo(const QString& path) const {
        QList<LocalHttpServer::Request> found;
        for (const LocalHttpServer::Request& request : server.requests())
            if (QUrl(request.target).path() == path)
                found.append(request);
        return found;
    }

    shelltest::Profile profile;
    LocalHttpServer server;
    std::shared_ptr<InMemoryPasswordStore> tokens = std::make_shared<InMemoryPasswordStore>();
    RecordingAnalytics analytics;
    QList<QPointer<StandInLinkPage>> pages;
};

} // namespace banksynctest
