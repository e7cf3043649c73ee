#include "shell/prompts/NoticeWindowController.h"

#include "widgets/TrendsDefines.h"
#include "widgets/Workspace.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

const QString NoticeWindowController::defaultPage = QStringLiteral(":/notices/1-oauth-update.html");

// The pages live in the core library's resources, whose object is only linked when something names it.
static void initNoticeResources() {
    Q_INIT_RESOURCE(notices);
}

NoticeWindowController::LinkAction NoticeWindowController::actionForLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return LinkAction::OpenOutside;
    return LinkAction::Ignore;
}

NoticeWindowController::NoticeWindowController(const QString& page) : QWidget(nullptr, Qt::Window) {
    static const bool registered = (initNoticeResources(), true);
    Q_UNUSED(registered)
    setWindowTitle(QStringLiteral("Tovalinder"));
    webView_ = new QTextBrowser(this);
    // Links are ours to decide; the browser widget follows none and loads nothing from outside.
    webView_->setOpenLinks(false);
    webView_->setOpenExternalLinks(false);
    webView_->setSearchPaths({});
    QFile file(page);
    const bool loaded = file.open(QIODevice::ReadOnly);
    if (loaded)
        webView_->setHtml(QString::fromUtf8(file.readAll()));
    // Behind the page lies the system red; it shows where no page could be loaded.
    if (!loaded) {
        QPalette empty = webView_->palette();
        const bool dark = TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark;
        empty.setColor(QPalette::Base, QColor(dark ? 0xFF453A : 0xFF3B30));
        webView_->setPalette(empty);
    }
    connect(webView_, &QTextBrowser::anchorClicked, this, &NoticeWindowController::linkActivated);

    auto* okayButton = new QPushButton(QStringLiteral("OK"), this);
    okayButton->setDefault(true);
    connect(okayButton, &QPushButton::clicked, this, &NoticeWindowController::okay);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(webView_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(okayButton);
    layout->addLayout(row);
    resize(520, 420);
}

void NoticeWindowController::linkActivated(const QUrl& url) {
    if (actionForLink(url) == LinkAction::OpenOutside)
        Workspace::openURL(url);
}

void NoticeWindowController::okay() {
    close();
}
