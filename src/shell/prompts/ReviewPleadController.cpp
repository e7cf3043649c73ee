/*
 * Asks for a review in a small window and opens the review page when the person agrees.
 * showPlead() checks that an address is set, closes the window shown before and makes a new one;
 * show() sizes it and starts the entrance animation inherited from UpsellWindow. Both buttons
 * track the choice and close the window, which also deletes it.
 */
#include "shell/prompts/ReviewPleadController.h"

#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/prompts/PromptLayout.h"
#include "widgets/Workspace.h"

#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>

const QString ReviewPleadController::reviewAddressKey = QStringLiteral("TLReviewAddress");
const QString ReviewPleadController::shouldShowSidebarReviewLink =
    QStringLiteral("TLShouldShowSidebarReviewLink");

namespace {
QPointer<ReviewPleadController>& shown() {
    static QPointer<ReviewPleadController> window;
    return window;
}
} // namespace

ReviewPleadController::ReviewPleadController() {
    setWindowTitle(QStringLiteral("Review Tovalinder"));
    // close() then deletes the window and so empties the pointer in shown(); the window must
    // therefore be made with new, as showPlead() does.
    setAttribute(Qt::WA_DeleteOnClose);
    laterButton_ = new QPushButton(QStringLiteral("Later"), this);
    laterButton_->setObjectName(QStringLiteral("laterButton"));
    reviewNowButton_ = new QPushButton(QStringLiteral("Review Now"), this);
    reviewNowButton_->setObjectName(QStringLiteral("reviewNowButton"));
    PromptLayout::build(this, QStringLiteral("Enjoying Tovalinder?"),
                        QStringLiteral("If Tovalinder helps you keep your money in order, would you take a "
                                       "minute to write a review? It helps others find it."),
                        {laterButton_, reviewNowButton_});
    setFixedWidth(440);
    connect(reviewNowButton_, &QPushButton::clicked, this, &ReviewPleadController::reviewNow);
    connect(laterButton_, &QPushButton::clicked, this, &ReviewPleadController::reviewLater);
}

QString ReviewPleadController::reviewAddress() {
    // Trimmed, so that a setting of spaces alone counts as unset in isAvailable().
    return UserDefaults::standard().stringForKey(reviewAddressKey).trimmed();
}

QUrl ReviewPleadController::writeReviewURL() {
    QUrl url(reviewAddress());
    // Starts from the query the address already has, so its own parameters stay: "?id=5" becomes
    // "?id=5&action=write-review".
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("write-review"));
    url.setQuery(query);
    return url;
}

void ReviewPleadController::showPlead() {
    if (!isAvailable())
        return;
    if (shown())
        shown()->close();
    // Qt puts off the deletion after close() to the event loop, so the old window may still exist
    // here while the pointer moves on to the new one.
    shown() = new ReviewPleadController;
    shown()->show();
}

// Hides QWidget::show(), which is not virtual: called through a QWidget pointer, the window would
// appear without the sizing and the animation.
void ReviewPleadController::show() {
    adjustSize();
    showWithAnimation();
}

void ReviewPleadController::reviewNow() {
    Workspace::openURL(writeReviewURL());
    // The sidebar's review link has done its work.
    UserDefaults::standard().setObject(false, shouldShowSidebarReviewLink);
    UserDefaults::standard().synchronize();
    AppController::mixpanelTrack(QStringLiteral("Rate: Plead: Clicked Review Now"));
    close();
}

void ReviewPleadController::reviewLater() {
    AppController::mixpanelTrack(QStringLiteral("Rate: Plead: Clicked Later"));
    close();
}
