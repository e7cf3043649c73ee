#pragma once

#include "import/banksync/ui/LinkPage.h"

class QLabel;

// The page of a build without a web engine: it says that the bank's sign-in page cannot be shown here.
class PlaceholderLinkPage : public LinkPage {
    Q_OBJECT
public:
    explicit PlaceholderLinkPage(QWidget* parent);
    QWidget* view() override;
    void load(const QUrl& url) override { url_ = url; }
    QUrl url() const override { return url_; }

private:
    QLabel* label_;
    QUrl url_;
};
