#pragma once

#include "import/banksync/LinkNavigationPolicy.h"

#include <QString>
#include <QWidget>

class LinkPage;
class QPushButton;

// The window (not a sheet) in which the person signs in to a linked bank again: the aggregator's link
// page in update mode for the bank's public token. "connected" hides the window; "exit" leaves it open
// until the person closes it.
class ItemUpdateController : public QWidget {
    Q_OBJECT
public:
    explicit ItemUpdateController(const QString& publicToken, QWidget* parent = nullptr);

    void initializeView();
    QUrl linkURL() const;

    QString publicToken() const { return publicToken_; }
    LinkPage* webView() const { return webView_; }

private:
    void handle(const LinkNavigationPolicy::Decision& decision);

    QString publicToken_;
    LinkPage* webView_;
    QPushButton* closeButton_;
};
