#pragma once

#include <QUrl>

// One navigation the link page asks to make: where to, from which page, whether its main frame asks,
// and whether a click on a link started it.
struct LinkNavigation {
    QUrl url;
    QUrl pageUrl; // the address the main frame shows when the navigation is asked for
    bool isMainFrame = true;
    bool isLinkClick = false;
};
