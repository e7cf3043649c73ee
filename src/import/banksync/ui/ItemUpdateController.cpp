/*
 * Opens a separate window on the link page so that an already linked bank can be signed in to
 * again. The constructor only wires up the page, its navigation policy and the ways to close;
 * initializeView must be called to load the address. The page's callbacks then come back through
 * handle, which hides the window on success and otherwise only logs.
 */
#include "import/banksync/ui/ItemUpdateController.h"

#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/LinkPage.h"
#include "platform/foundation/UserDefaults.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// Qt::Window makes this a window of its own even with a parent, which still owns it.
ItemUpdateController::ItemUpdateController(const QString& publicToken, QWidget* parent)
    : QWidget(parent, Qt::Window), publicToken_(publicToken), webView_(LinkPage::make(this)),
      closeButton_(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("ItemUpdate"));
    setWindowTitle(QStringLiteral("Sign In to Your Bank"));
    // Closing only hides the window; the object lives until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    closeButton_->setObjectName(QStringLiteral("close"));
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget, unlike a QDialog, doesn't close on Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Must be set before anything is loaded, as the page starts with a policy made from two empty
    // hosts.
    webView_->setPolicy(LinkNavigationPolicy(BankSyncAPI::plaidLinkHost(), BankSyncAPI::serverHost()));
    connect(webView_, &LinkPage::decided, this, &ItemUpdateController::handle);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_->view(), 1);
    layout->addLayout(buttons);
    resize(440, 680);
}

// Built anew on each call, so a public key changed in the user defaults counts from the next load.
QUrl ItemUpdateController::linkURL() const {
    return LinkNavigationPolicy::updateModeURL(
        BankSyncAPI::plaidLinkHost(), publicToken_,
        UserDefaults::standard().stringForKey(BankSyncAPI::plaidPublicKeyKey));
}

void ItemUpdateController::initializeView() {
    webView_->load(linkURL());
}

void ItemUpdateController::handle(const LinkNavigationPolicy::Decision& decision) {
    if (decision.action != LinkNavigationPolicy::Decision::Action::Callback)
        return;
    qInfo().noquote() << QStringLiteral("actiontype: %1").arg(decision.event);
    // hide() sends no close event, unlike the Close button and Escape. "exit" is logged above and
    // leaves the window open.
    if (decision.event == QLatin1String("connected"))
        hide();
    else if (decision.event != QLatin1String("exit") && !decision.event.isEmpty())
        qInfo().noquote() << QStringLiteral("Link action detected: %1").arg(decision.event);
}
