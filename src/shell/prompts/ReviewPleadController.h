#pragma once

#include "shell/prompts/UpsellWindow.h"

#include <QUrl>

class QPushButton;

// The plea to review the application, shown at launch when the maker's server said the person
// qualifies. It exists only where there is somewhere to write the review: the store page's address is
// the setting "TLReviewAddress" (empty by default), and while it is empty no plea is shown. "Review Now"
// opens the page's write-review form in the browser and retires the sidebar's review link; "Later" only
// closes the window.
class ReviewPleadController : public UpsellWindow {
    Q_OBJECT
public:
    static const QString reviewAddressKey;            // "TLReviewAddress"
    static const QString shouldShowSidebarReviewLink; // "TLShouldShowSidebarReviewLink"

    ReviewPleadController();

    // The store page's address; empty while unset.
    static QString reviewAddress();
    static bool isAvailable() { return !reviewAddress().isEmpty(); }
    // The page with the query "action=write-review".
    static QUrl writeReviewURL();
    // The application's plea at launch: a new window each time, the one before it closed; nothing while
    // no review address is set.
    static void showPlead();

    void show();
    void reviewNow();
    void reviewLater();

private:
    QPushButton* reviewNowButton_ = nullptr;
    QPushButton* laterButton_ = nullptr;
};
