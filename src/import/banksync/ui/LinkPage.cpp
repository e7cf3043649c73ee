#include "import/banksync/ui/LinkPage.h"

#include "import/banksync/ui/PlaceholderLinkPage.h"
#include "widgets/Workspace.h"

#include <QDebug>
#include <QTimer>

namespace {
LinkPage::Factory& factory() {
    static LinkPage::Factory value;
    return value;
}
LinkPage::Factory& builtIn() {
    static LinkPage::Factory value;
    return value;
}
} // namespace

void LinkPage::registerBuiltIn(Factory value) {
    builtIn() = std::move(value);
}

LinkPage* LinkPage::make(QWidget* parent) {
    if (factory())
        return factory()(parent);
    if (builtIn())
        return builtIn()(parent);
    return new PlaceholderLinkPage(parent);
}

void LinkPage::setFactory(Factory value) {
    factory() = std::move(value);
}

bool LinkPage::hasWebEngine() {
    return bool(builtIn());
}

bool LinkPage::acceptNavigation(const LinkNavigation& navigation) {
    using Action = LinkNavigationPolicy::Decision::Action;
    const LinkNavigationPolicy::Decision decision = policy_.decide(navigation);
    switch (decision.action) {
    case Action::Allow:
        return true;
    case Action::OpenInBrowser:
        Workspace::openURL(decision.url);
        return false;
    case Action::Callback:
    case Action::ResumeWithRedirect:
        QTimer::singleShot(0, this, [this, decision] { emit decided(decision); });
        return false;
    case Action::Cancel:
        break;
    }
    // Only the scheme and host: the address may carry tokens.
    if (navigation.url.scheme() == LinkNavigationPolicy::kCallbackScheme)
        qWarning().noquote() << QStringLiteral(
                                    "Link page: a callback \"%1\" not from the link page's main frame "
                                    "is ignored")
                                    .arg(navigation.url.host());
    else
        qInfo().noquote() << QStringLiteral("Link page: navigation to %1:%2 refused")
                                 .arg(navigation.url.scheme(), navigation.url.host());
    return false;
}
